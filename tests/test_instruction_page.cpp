// The instruction page: all 78 rows as the operator reads them, the list's
// settings that keep it a read-only page, and its close button.

#include "instruction.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// The page's list and its "Закрыть" button, by the names the form gives them.
QListWidget* page_list(const Instruction& page) {
    // Finds the list at any depth by its object name. A renamed list gives null, which the callers
    // dereference unchecked, so the name must change here and in the form together. The result is
    // not const even for a const page, which lets the click test use the same helper.
    return page.findChild<QListWidget*>(QStringLiteral("listWidget"));
}
QPushButton* page_button(const Instruction& page) {
    // The same rule for the button: the lookup goes by object name, not by caption, so a new
    // caption does not break it.
    return page.findChild<QPushButton*>(QStringLiteral("pushButton"));
}

} // namespace

// Each test function builds a page of its own, so no scroll position, focus or size carries over
// from one to the next.
class test_instruction_page : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with `rows` by the `_data` suffix and calls `rows` once for each row of
    // the table.
    void rows_data();
    void rows();
    void listIsAReadOnlyPage();
    void clicksSelectAndEditNothing();
    void objectNames();
    void listKeepsItsWidthAndButtonItsHeight();
};

namespace {

// The values are streamed in the order in which `rows_data` declares its columns, so the two must
// change together. The three flags are all bool: swapping two of them still compiles and only
// shows up as failing rows. The tag carries the row number, so a failure names the row of the
// page.
void add_row(int row, const QString& text, bool bold, bool underlined, bool centred) {
    QTest::addRow("row %d", row) << row << text << bold << underlined << centred;
}

} // namespace

// Lists the rows in page order, numbered from 0 as the list numbers its items. The flags follow a
// pattern: the title alone is centred, section headings are bold and underlined, the headings of
// the form's tabs (3.1 to 3.4) are bold only, and everything else is plain. A row inserted in the
// middle of the page shifts the numbers of all rows after it.
void test_instruction_page::rows_data() {
    QTest::addColumn<int>("row");
    // Null and empty differ here. An empty but non-null string would take the text branch in
    // `rows`, where it equals the text of an item that has no data, so the stricter check would be
    // skipped.
    QTest::addColumn<QString>("text"); // null: the row is never given a text
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underlined");
    QTest::addColumn<bool>("centred");

    // A blank spacer. `QString()` is null, which makes `rows` check that the item holds no display
    // data at all.
    add_row(0, QString(), false, false, false);
    // The only centred row; the flag also makes `rows` expect the larger size and the other font
    // family.
    add_row(1, QStringLiteral("Краткая инструкция"), true, false, true);
    add_row(2, QString(), false, false, false);
    add_row(3, QStringLiteral("Предупреждение:"), true, true, false);
    // The compiler joins the adjacent literals into one string, so the breaks in the source are
    // not breaks on the page. Each piece has to bring its own space at the join.
    add_row(4,
            QStringLiteral("Объем xml-файла, загружаемого в модуль \"Поверки\", не должен "
                           "превышать объем, равный 5 МБ."),
            false, false, false);
    add_row(
        5,
        QStringLiteral("При формировании xml-файла в программе следует учитывать, что итоговый "
                       "размер файла зависит не только от количества записей в одном xml-файле, а "
                       "также от количества вносимой информации в одной записи о поверке СИ."),
        false, false, false);
    // The comparison is exact, so doubled spaces inside a sentence count as well and have to match
    // the page.
    add_row(
        6,
        QStringLiteral(
            "Сгенерированному xml-файлу с записями автоматически присваивается наименование, в "
            "котором содержатся: дата и время, наименование типа СИ,  порядковый номер заявки "
            "(part), количество записей в заявке (notes) и условный шифр знака поверки (cifer)."),
        false, false, false);
    add_row(7,
            QStringLiteral("Сформированные файлы по структуре отвечают требованиям схемы импорта. "
                           "За корректность сведений в сформированных xml-файлах ответственность "
                           "несет лицо,  вносившее сведения."),
            false, false, false);
    add_row(8, QString(), false, false, false);
    add_row(9, QStringLiteral("Рекомендации по заполнению формы:"), true, true, false);
    add_row(10,
            QStringLiteral("1. В поле \"Всего СИ в партии\" указывается общее количество СИ в "
                           "партии, для которых создаются записи о поверке."),
            false, false, false);
    add_row(11,
            QStringLiteral("2. В поле \"Поверок в одном файле\" указывается количество записей, "
                           "которое будет сформировано в однм xml-файле (не более 5000 записей)."),
            false, false, false);
    // The ruler is an ordinary row with text. Rows 12 and 16 enclose the example in rows 13 to 15;
    // rows 22 and 24 enclose the one in row 23.
    add_row(12,
            QStringLiteral("======================================================================="
                           "======================"),
            false, false, false);
    add_row(13,
            QStringLiteral("Пример: пользователю необходимо внести сведения о 13000 шт. средств "
                           "измерений, чтобы в одной заявке содержались сведения о 3000 СИ."),
            false, false, false);
    add_row(14,
            QStringLiteral("Пользователь в поле \"Всего СИ в партии\" указывает 13000, а в поле "
                           "\"Поверок в одном файле\" указывает 3000."),
            false, false, false);
    // The numbers follow from rows 13 and 14: 13000 records at 3000 to a file fill 4 files with
    // 12000, and the remaining 1000 go into a fifth. Changing either figure there means working
    // this row out again.
    add_row(15,
            QStringLiteral(
                "В результате, после нажатия кнопки \"Создать xml-файл\", сформируется 5 "
                "xml-файлов, 4 файла будут содержать по 3000 записей, 5-й файл - 1000 записей."),
            false, false, false);
    add_row(16,
            QStringLiteral("======================================================================="
                           "======================"),
            false, false, false);
    add_row(17,
            QStringLiteral("3. Далее необходимо заполнить все обязательные поля, находящиеся во "
                           "вкладках \"Сведения о СИ\", \"Сведения о поверке\", \"Средства "
                           "поверки\", \"Прочие сведения\"."),
            false, false, false);
    add_row(18, QStringLiteral("3.1. Вкладка \"Сведения о СИ\"."), true, false, false);
    add_row(19,
            QStringLiteral("    а. Заполнить обязательное поле Тип СИ в реестре ФИФ ОЕИ "
                           "(Наименование СИ (ГОСТ 8.326-78), Наименование СИ, поступившего в "
                           "эксплуатацию до 01.06.1993), подробнее в примечании ниже;"),
            false, false, false);
    add_row(20,
            QStringLiteral("    б. Указать модификацию СИ (если нет информации о модификации, "
                           "нужно указать \"Нет\", \"Модификации нет\" или что-то подобное);"),
            false, false, false);
    // Refers to the example "below", which is row 23, so the two rows have to keep their order.
    add_row(21,
            QStringLiteral("    в. Заполнить поле \"Заводской номер/Буквенно-цифровое "
                           "обозначение\" (пример ниже):"),
            false, false, false);
    add_row(22,
            QStringLiteral("======================================================================="
                           "======================"),
            false, false, false);
    // The example splits one number into three parts: "А102-Б/Е-", the counter 000001 and "/2020".
    // Over 1000 instruments the counter runs to 001000, still six digits wide, which gives the
    // last number the text names, А102-Б/Е-001000/2020. The text ends in a space, which is
    // compared too.
    add_row(
        23,
        QStringLiteral(
            "Пример: пользователю необходимо внести сведения о партии СИ в количестве 1000 шт. "
            "Диапазон заводских номеров начинается с заводского номера А102-Б/Е-000001/2020 и "
            "заканчивается номером А102-Б/Е-001000/2020. Изменяемая часть в этом примере является "
            "000001. Также в примере есть неизменяемая часть номера: \"А102-Б/Е-\", данная часть "
            "указывается в поле \"Начало номера до изменяемой части\" и \"/2020\" - эта часть "
            "(окончание номера) указывается в поле \"Конец номера после изменяемой части\". После "
            "заполнения у пользователя должно получится следующее: \"А102-Б/Е-\"  \"000001\"   "
            "\"/2020\". Важное замечание: поле \"Изменяемая часть номера\" может содержать только "
            "числовые значения (возможно указание числа с ведущими нулям, как в примере). "),
        false, false, false);
    add_row(24,
            QStringLiteral("======================================================================="
                           "======================"),
            false, false, false);
    // A single item that holds several lines: the `\n` characters are part of its text, including
    // the one at the very end. Splitting it into separate items would change the row count and
    // every later number.
    add_row(25,
            QStringLiteral(
                "Примечание: \n- «Тип СИ в реестре ФИФ ОЕИ» для внесения сведений о результатах "
                "поверки СИ утвержденного типа, при заполнении поля в данном случае выбирается "
                "значение из реестра утвержденных типов СИ ФИФ ОЕИ.\n- «Наименование СИ (ГОСТ – "
                "8.326-78)» для внесения сведений о результатах поверки средства измерений, "
                "прошедшего метрологическую аттестацию до 1 декабря 2001 г. по ГОСТ 8.326-78 "
                "«Государственная система обеспечения единства измерений. Методическое обеспечение "
                "разработки, изготовления и эксплуатации нестандартизованных средств измерений. "
                "Основные положения» или по ГОСТ 8.326-89 «Государственная система обеспечения "
                "единства измерений. Метрологическая аттестация средств измерений», при заполнении "
                "поля в данном случае указывается наименование СИ. \n- «Наименование СИ, "
                "поступившего в эксплуатацию до 01.06.1993» для внесения сведений о результатах "
                "поверки средства измерений, поступившего в эксплуатацию до 01.06.1993 и "
                "подлежащего поверке по ГОСТ 8.513-84 «Государственная система обеспечения "
                "единства измерений. Поверка средств измерений. Организация и порядок проведения», "
                "при заполнении поля в данном случае указывается наименование СИ.\n"),
            false, false, false);
    // A tab heading: bold without the underline that marks a section heading.
    add_row(26, QStringLiteral("3.2. Вкладка \"Сведения о поверке\"."), true, false, false);
    add_row(27,
            QStringLiteral("    а. Указать в поле \"Дата поверки\" нужную дату, нажав на поле "
                           "ввода для вызова календаря;"),
            false, false, false);
    add_row(
        28,
        QStringLiteral("    б. При необходимости можно заполнить поле \"Действительна до\" "
                       "(необязательно поле), для этого также нужно нажать на поле ввода для "
                       "вызова календаря. Важное замечание: дата в поле \"Дата поверки\" не должна "
                       "быть большей или равной дате, указанной в поле \"Действительна до\";"),
        false, false, false);
    add_row(29,
            QStringLiteral("    в. Обязательно указать в поле \"Условный шифр знака поверки "
                           "организации-поверителя\" значение шифра организации, от имени которой "
                           "публикуются сведения из формируемой заявки (ввод на русском языке);"),
            false, false, false);
    add_row(30, QStringLiteral("    г. Заполнить поле \"Владелец СИ\" (обязательное поле);"), false,
            false, false);
    add_row(31,
            QStringLiteral("    д. Указать наименование методики поверки, в соответствии с которой "
                           "проводится поверка СИ, не более 128 символов (обязательно поле);"),
            false, false, false);
    add_row(32,
            QStringLiteral(
                "    е. Если имеется необходимость указывать знак поверки на СИ или в паспорте на "
                "СИ, нужно проставить галки в соответствующих пунктах (необязательно);"),
            false, false, false);
    // The indent is made of spaces in the text, not of an item setting, so it is compared exactly:
    // three here, four in the rows around it.
    add_row(33, QStringLiteral("   ж. Выбрать тип поверки;"), false, false, false);
    add_row(
        34,
        QStringLiteral("    з. При необходимости указать об использовании результатов калибровки;"),
        false, false, false);
    add_row(35,
            QStringLiteral(
                "    и. Если по результатам проведения поверки СИ признано непригодным, выбрать "
                "пункт \"Непригодно\" и указать причину непригодности (обязательное поле);"),
            false, false, false);
    add_row(36, QStringLiteral("3.3. Вкладка \"Средства поверки\"."), true, false, false);
    add_row(37,
            QStringLiteral(
                "    а. Обязательно заполнить хотя бы одно из полей, указав одно из средств "
                "поверки: номер ГПЭ/ номер эталона/ СО, применяемые при поверке/ СИ, применяемые в "
                "качестве эталона/ СИ, применяемое при поверке / Вещество (материал);"),
            false, false, false);
    add_row(38,
            QStringLiteral("    б. В случае проведения поверки без применения средств поверки, "
                           "необходимо выбрать один из методов поверки из выпадающего списка."),
            false, false, false);
    // Rows 39 to 41 continue point "б" of row 38. They have no letter of their own and are set in
    // by eight spaces.
    add_row(39,
            QStringLiteral("        При этом заполнение других полей будет недоступно. Чтобы "
                           "активировать возможность внесения средств поверки в другие поля, "
                           "необходимо в выпадающем списке \"Методы поверки без применения средств "
                           "поверки\" выбрать пустую строку (первая строка в выпадающем списке)."),
            false, false, false);
    add_row(
        40,
        QStringLiteral("        Для внесения нескольких средств поверки в поля \"Государственный "
                       "первичный эталон\", \"Эталон единицы величины\", \"СИ, применяемое в "
                       "качестве эталона\", \"Вещество (материал), применяемое при поверке\", "
                       "необходимо разделять записи символом \";\" (точка с запятой)."),
        false, false, false);
    add_row(41,
            QStringLiteral(
                "        При заполнении полей \"Стандартные образцы, применяемые при поверке\" и "
                "\"СИ, применяемые при поверке\" для добавления нескольких средств поверки нужно "
                "добавить вкладки, нажав кнопку \"Добавить\" и заполнить нужные поля."),
            false, false, false);
    add_row(42, QStringLiteral("3.4. Вкладка \" Прочие сведения\"."), true, false, false);
    add_row(43,
            QStringLiteral("    а. Обязательно заполнить поля в разделе \"Условия проведения "
                           "поверки\" (обязательные поля)."),
            false, false, false);
    add_row(44,
            QStringLiteral("    б. При проведении поверки в сокращенном объеме, нужно установить "
                           "галку на пункте \"Поверка в сокращенном объеме\" и заполнить поле "
                           "\"Краткая характеристика объема поверки\"."),
            false, false, false);
    // The five leading spaces and the one at the end belong to the expected text.
    add_row(45, QStringLiteral("     в. Остальные поля заполняются по необходимости. "), false,
            false, false);
    // From here on, a blank row stands before each section heading, as rows 46 and 47 do.
    add_row(46, QString(), false, false, false);
    add_row(47, QStringLiteral("Правила реестра:"), true, true, false);
    // The limits (128 and 32 characters, 1 to 3 letters, 11 digits) are only prose to this test.
    // If a limit of the program changes, the page and this row have to be changed by hand.
    add_row(48,
            QStringLiteral("Программа знает правила, по которым реестр принимает файлы: длину "
                           "каждого поля (например, модификация — не длиннее 128 знаков, номер в "
                           "списках эталонов — не длиннее 32 знаков, номер каждого СИ партии — не "
                           "длиннее 128 знаков), шифр знака поверки — от 1 до 3 заглавных русских "
                           "букв А–Я, номер наклейки пригодного СИ — ровно 11 цифр."),
            false, false, false);
    add_row(49,
            QStringLiteral("Поле, которое нарушает правило реестра, выделяется оранжевым (красным "
                           "выделяются незаполненные поля), а метка над вкладкой становится "
                           "оранжевой; наведите на нее указатель мыши, чтобы прочитать правило."),
            false, false, false);
    add_row(50,
            QStringLiteral(
                "Такие файлы можно сформировать, но перед выбором каталога программа покажет окно "
                "«Реестр не примет эти файлы:» с перечнем нарушений: «Создать» сформирует файлы "
                "всё равно, «Отмена» вернёт к форме, чтобы исправить значения."),
            false, false, false);
    add_row(51, QString(), false, false, false);
    add_row(52, QStringLiteral("Шаблоны:"), true, true, false);
    // The shortcuts in rows 53 to 55 and 70 are listed again in row 74, so changing one means
    // changing two rows.
    add_row(
        53,
        QStringLiteral("Шаблон хранит всю форму в файле .json. «Сохранить шаблон как…» "
                       "(Ctrl+Shift+S) всегда спрашивает имя файла. «Сохранить шаблон» (Ctrl+S) "
                       "записывает форму без вопроса в шаблон, из которого она открыта или в "
                       "который сохранена последней; форма без шаблона спросит имя."),
        false, false, false);
    add_row(
        54,
        QStringLiteral("«Открыть шаблон…» (Ctrl+O) заполняет форму из шаблона; пять последних "
                       "шаблонов — в меню «Последние шаблоны». Шаблон можно также перетащить на "
                       "окно программы. Имя открытого шаблона видно в заголовке окна; звёздочка "
                       "(*) в заголовке означает, что форма отличается от сохранённого шаблона."),
        false, false, false);
    add_row(
        55,
        QStringLiteral("«Новая форма» (Ctrl+N) очищает форму, как при запуске программы. Прежде "
                       "чем очистить форму или открыть другой шаблон, программа спросит, если "
                       "несохранённые данные будут потеряны; кнопка по умолчанию — «Отмена»."),
        false, false, false);
    add_row(56, QString(), false, false, false);
    add_row(57, QStringLiteral("Номера из списка:"), true, true, false);
    add_row(58,
            QStringLiteral(
                "Если заводские номера идут не подряд, нажмите «Номера из списка…» и вставьте "
                "номера или откройте файл (.txt, .csv, .tsv, .xlsx). Выберите столбец с номерами "
                "СИ и, если нужно, другой столбец с номерами наклеек; отметьте «Первая строка — "
                "заголовок», если в первой строке названия столбцов. Кнопка «Использовать список» "
                "показывает первый и последний номер, которые будут записаны."),
            false, false, false);
    // While a list is used, the total follows it: a list of 40 numbers makes a batch of 40.
    add_row(59,
            QStringLiteral("Пока список используется, «Всего СИ в партии» равно числу номеров в "
                           "нём. «Очистить список» возвращает номера с изменяемой частью."),
            false, false, false);
    add_row(60, QString(), false, false, false);
    add_row(61, QStringLiteral("Номера наклеек:"), true, true, false);
    // With numbering in order, a batch of three that starts at 00000000001 ends at 00000000003;
    // without it, all three records carry 00000000001.
    add_row(
        62,
        QStringLiteral(
            "Номер наклейки пригодного СИ — 11 цифр. С отметкой «по порядку» номер растёт на 1 от "
            "СИ к СИ, начиная с указанного. Без неё один номер наклейки записывается во все записи "
            "партии; если таких СИ много, поле отмечается оранжевым: одна наклейка не может стоять "
            "на многих СИ. Если номера наклеек взяты из списка, поле наклейки недоступно."),
        false, false, false);
    add_row(63,
            QStringLiteral("Кнопка «Следующая» вписывает номер после последней наклейки, "
                           "записанной на этом рабочем месте."),
            false, false, false);
    add_row(64, QString(), false, false, false);
    add_row(65, QStringLiteral("После формирования файлов:"), true, true, false);
    add_row(66,
            QStringLiteral(
                "В строке состояния — итог партии: сколько файлов и поверок записано, в какой "
                "папке, последний номер; подсказка к строке называет первый и последний номер и "
                "первую и последнюю наклейку. «Открыть папку» открывает папку с файлами."),
            false, false, false);
    // For example, if the last number written had the counter 000041, the next batch starts at
    // 000042; the sticker number moves on in the same way.
    add_row(
        67,
        QStringLiteral(
            "«Продолжить» готовит форму к следующей партии: изменяемая часть номера продолжается с "
            "номера после последнего записанного, а номер наклейки — с наклейки после последней."),
        false, false, false);
    add_row(68, QString(), false, false, false);
    add_row(69, QStringLiteral("Журнал партий:"), true, true, false);
    add_row(70,
            QStringLiteral("Каждая партия записывается в журнал: дата, поверитель, тип СИ, номера, "
                           "наклейки, папка. «Журнал…» (Ctrl+J) открывает его: поиск по номеру СИ "
                           "или наклейки, «Открыть папку», «Проверить файлы» (совпадают ли файлы "
                           "на диске с записанными), «Экспорт в CSV…» и «Не загружена…» (номера и "
                           "наклейки партии, не загруженной в реестр, снова свободны)."),
            false, false, false);
    add_row(71,
            QStringLiteral("Если номер СИ или наклейки уже есть в журнале, программа перед записью "
                           "перечислит повторы: «Создать» запишет партию всё равно (повтор будет "
                           "отмечен в журнале), «Отмена» — нет. «Журнал: расположение…» задаёт "
                           "файл журнала или общую базу PostgreSQL."),
            false, false, false);
    add_row(72, QString(), false, false, false);
    add_row(73, QStringLiteral("Клавиши:"), true, true, false);
    // Collects the shortcuts that the sections on templates and on the journal mention one by one.
    add_row(74,
            QStringLiteral("Ctrl+N — новая форма; Ctrl+O — открыть шаблон; Ctrl+S — сохранить "
                           "шаблон; Ctrl+Shift+S — сохранить шаблон как; Ctrl+J — журнал партий."),
            false, false, false);
    add_row(75,
            QStringLiteral("Enter — проверить форму заново: кнопка «Создать xml-файл» становится "
                           "доступной, когда все вкладки заполнены. Файлы по Enter не создаются."),
            false, false, false);
    add_row(
        76,
        QStringLiteral(
            "Esc — закрыть программу: программа спросит «Закрыть приложение?». Если форма открыта "
            "из шаблона и изменена, в том же окне можно сохранить изменения («Сохранить и закрыть» "
            "— кнопка по умолчанию), закрыть программу без сохранения или отменить закрытие."),
        false, false, false);
    // The page ends with a blank row. It is number 77, which makes the 78 items that `rows`
    // counts.
    add_row(77, QString(), false, false, false);
}

// Checks one row of the table against a freshly built page. The page is never shown: texts, fonts
// and alignments can be read from the items without painting.
void test_instruction_page::rows() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(bool, underlined);
    QFETCH(bool, centred);

    const Instruction page;
    // Counted before the item is fetched, since `item` returns null for a row that does not exist.
    // The count also fails when the page gains a row that the table lacks.
    QCOMPARE(page_list(page)->count(), 78);
    const QListWidgetItem* item = page_list(page)->item(row);
    // An item that was never given a text returns an invalid variant, whereas one set to an empty
    // string returns a valid one. `text()` is empty in both cases, so the variant is asked
    // instead.
    if (text.isNull())
        QVERIFY(!item->data(Qt::DisplayRole).isValid());
    else
        QCOMPARE(item->text(), text);

    // What the delegate paints: the row's own font settings over the list's font.
    const QFont shown = item->font().resolve(page_list(page)->font());
    // `resolve` keeps what the item's font sets itself and takes the rest from the list. A row
    // that sets only bold is thus still expected to have the list's size and family.
    QCOMPARE(shown.bold(), bold);
    QCOMPARE(shown.underline(), underlined);
    // `bold()` is already true for weights below Bold, such as DemiBold, so the exact weight is
    // checked as well.
    if (bold)
        QCOMPARE(shown.weight(), int(QFont::Bold));
    // 14 points for the title; the other rows have 11, the list's own size.
    QCOMPARE(shown.pointSize(), centred ? 14 : 11);
    if (centred)
        QCOMPARE(shown.family(), QStringLiteral("Calibri"));
    else
        QCOMPARE(shown.family(), page_list(page)->font().family());
    // The alignment packs a horizontal and a vertical part into one value, so each is masked out
    // and compared alone. An item whose alignment was never set has neither part and would fail
    // both checks.
    const Qt::Alignment alignment(item->textAlignment());
    QCOMPARE(alignment & Qt::AlignHorizontal_Mask, centred ? Qt::AlignHCenter : Qt::AlignLeading);
    QCOMPARE(alignment & Qt::AlignVertical_Mask, Qt::AlignVCenter);
}

// Reads the settings without showing the page; `clicksSelectAndEditNothing` tries out with real
// clicks what several of them are meant to achieve.
void test_instruction_page::listIsAReadOnlyPage() {
    const Instruction page;
    const QListWidget* list = page_list(page);
    // Without focus the list takes no keys. The settings below shut off selection, editing and the
    // context menu one by one, since none of them implies the others.
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    QCOMPARE(list->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->contextMenuPolicy(), Qt::NoContextMenu);
    // With no horizontal bar, text wider than the list could not be reached, so this setting
    // depends on the word wrap checked next.
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(list->wordWrap());
    QCOMPARE(list->textElideMode(), Qt::ElideLeft);
    // Rows differ greatly in height, row 25 being many lines long. Scrolling by item would jump
    // over a whole row at a time; scrolling by pixel lets the operator read through it.
    QCOMPARE(list->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    // Lays the rows out again whenever the list is resized, so the wrapped text follows the new
    // width.
    QCOMPARE(list->resizeMode(), QListView::Adjust);
    // Sorting would reorder the paragraphs, and with them the row numbers the table relies on.
    QVERIFY(!list->isSortingEnabled());
    // This is about items flowing into further columns, not about the text inside an item, which
    // `wordWrap` governs.
    QVERIFY(!list->isWrapping());
    QVERIFY(list->hasMouseTracking());
    // The size that rows without one of their own inherit, hence the 11 expected in `rows`.
    QCOMPARE(list->font().pointSize(), 11);
    // These bounds are what `listKeepsItsWidthAndButtonItsHeight` sees at work: the list grows
    // between them and stops at the maximum.
    QCOMPARE(list->minimumSize(), QSize(590, 500));
    QCOMPARE(list->maximumSize(), QSize(960, 1080));

    QCOMPARE(page_button(page)->text(), QStringLiteral("Закрыть"));
    // The button takes focus by a click but not by the Tab key.
    QCOMPARE(page_button(page)->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
    QVERIFY(!page.windowIcon().isNull());
}

// Tries the three gestures that would select, edit or open a menu in an ordinary list, then checks
// that none left a trace.
void test_instruction_page::clicksSelectAndEditNothing() {
    Instruction page;
    page.resize(700, 600);
    page.show();
    // The rows need a layout before their positions mean anything, so the test waits until the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QListWidget* list = page_list(page);
    QWidget* viewport = list->viewport();
    // The centre of row 4, the first plain paragraph, in the coordinates of the viewport.
    const QPoint on_row = list->visualItemRect(list->item(4)).center();

    // The clicks go to the viewport rather than the list, because that is the widget which
    // receives mouse events over the items.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, on_row);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, on_row);
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, on_row);

    QVERIFY(list->selectedItems().isEmpty());
    // Two checks for an editor: this one covers an editor opened to stay, the next any line edit
    // that a double click would have created inside the list.
    QVERIFY(!list->isPersistentEditorOpen(list->item(4)));
    QVERIFY(!list->findChild<QLineEdit*>());
    QVERIFY(!list->hasFocus());
    // A context menu would be the active popup at this point.
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(list->horizontalScrollBar()->isVisible(), false);
}

// The names are a contract: `page_list` and `page_button` depend on two of them, and other lookups
// by name would fail just as silently.
void test_instruction_page::objectNames() {
    const Instruction page;
    QCOMPARE(page.objectName(), QStringLiteral("Form"));
    // Searched as `QObject` because two of the five are layouts, which are not widgets. On failure
    // the message is the missing name.
    for (const char* name : {"gridLayout", "widget", "gridLayout_2", "listWidget", "pushButton"})
        QVERIFY2(page.findChild<QObject*>(QLatin1String(name)), name);
    // The background is filled by the inner widget, not by the page itself.
    QVERIFY(page.findChild<QWidget*>(QStringLiteral("widget"))->autoFillBackground());
    QVERIFY(!page.autoFillBackground());
}

// The list is capped at 960 pixels and centred in a wider page; the button
// keeps its 30 pixels of height at every size and never gets narrower than
// the list.
void test_instruction_page::listKeepsItsWidthAndButtonItsHeight() {
    Instruction page;
    // The first size keeps the list below its maximum; the second exceeds it both ways, 1600
    // against 960 and 1300 against 1080. The same page goes through both, so the second pass also
    // covers growing a window that is already shown.
    for (const QSize size : {QSize(700, 600), QSize(1600, 1300)}) {
        page.resize(size);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The window system may apply a new size late, so the geometry is read only after the size
        // has arrived.
        QTRY_COMPARE(page.size(), size);
        const QRect list = page_list(page)->geometry();
        const QRect button = page_button(page)->geometry();
        QCOMPARE(page_button(page)->height(), 30);
        // Both rectangles are relative to the parent widget, so comparing them needs the list and
        // the button to share one. `bottom()` is the last pixel row inside the list, which makes
        // "greater" mean no overlap.
        QVERIFY(button.top() > list.bottom());
        QVERIFY(button.width() >= list.width());
        QVERIFY(list.width() <= 960 && list.height() <= 1080);
        // 1100 merely separates the two sizes: 1600 goes this way, 700 the other.
        if (size.width() > 1100) {
            QCOMPARE(list.width(), 960);
            QCOMPARE(list.height(), 1080);
            // Subtracting the top left corner turns the centre into the list's own coordinates,
            // which `mapTo` expects. In a page 1600 wide, a centred list spans 320 to 1279; its
            // centre rounds down to 799 while half the page is 800, hence the tolerance of one
            // pixel.
            const QPoint centre = page_list(page)->mapTo(&page, list.center() - list.topLeft());
            QVERIFY2(qAbs(centre.x() - page.width() / 2) <= 1,
                     qPrintable(QString::number(centre.x())));
        } else {
            // Strictly above the minimum of 590 by 500, which proves that the list takes up spare
            // room instead of staying at its smallest size.
            QVERIFY(list.width() > 590 && list.height() > 500);
        }
    }
}

// Creates the QApplication that the pages, fonts and mouse events need, then runs every test slot.
QTEST_MAIN(test_instruction_page)
#include "test_instruction_page.moc"

// A tab's view computed once from the form, the verdict and what the tab shows
// as the check starts: which places turn red or amber, what keeps its mark,
// the tooltips and the alert line.

#include "complete_form.h"

#include "form_fields.h"
#include "tab_view.h"

#include <QtTest>

using veltora::alert_colour;
using veltora::field_mark;
using veltora::form_field;
using veltora::form_model;
using veltora::form_tab;
using veltora::mark_place;
using veltora::tab_view;
using veltora::tab_view_input;
using veltora::tip_change;

Q_DECLARE_METATYPE(veltora::form_model)

namespace {

mark_place place_of(form_field field) {
    return veltora::mark_place::of(veltora::row_of(field));
}

mark_place page_place(veltora::means_page kind, int page, const char* key) {
    return {nullptr, veltora::page_field(kind, key), kind, page};
}

std::optional<field_mark> mark_of(const tab_view& view, const mark_place& place) {
    const veltora::place_view* const found = view.find(place);
    return found ? found->mark : std::nullopt;
}

// 130 letters: more than the registry takes for a modification.
QString too_long() {
    return QString(130, QChar(0x041C));
}

} // namespace

class test_tab_view : public QObject {
    Q_OBJECT

private slots:
    void marksOfAWholeTab_data();
    void marksOfAWholeTab();
    void senderOnlyDecidesTheSenderAlone();
    void amberNeverTakesARedPlace();
    void alertLine_data();
    void alertLine();
    void verificationTab_data();
    void verificationTab();
    void amberOnTheRightMeansPage();
};

// Whole-tab checking: every judged place is decided, red exactly while it keeps
// the tab incomplete, amber where only the registry refuses it; a place of an
// alternative not chosen is left without a mark.
void test_tab_view::marksOfAWholeTab_data() {
    QTest::addColumn<form_model>("form");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("mark");

    form_model no_type = complete_form();
    no_type.mitypeNumber.clear();
    QTest::newRow("an empty type number is red")
        << no_type << int(form_field::mitypeNumber) << int(field_mark::red);
    QTest::newRow("the filled modification beside it is unmarked")
        << no_type << int(form_field::modification) << int(field_mark::none);
    form_model long_modification = complete_form();
    long_modification.modification = too_long();
    QTest::newRow("a modification the registry refuses is amber")
        << long_modification << int(form_field::modification) << int(field_mark::amber);
    form_model blank_counter = complete_form();
    blank_counter.serial_counter = QStringLiteral("  ");
    QTest::newRow("a blank counter is red")
        << blank_counter << int(form_field::counter_zav_number) << int(field_mark::red);
    QTest::newRow("the designation's counter, not chosen, is unmarked")
        << blank_counter << int(form_field::counter_inv_number) << int(field_mark::none);
}

void test_tab_view::marksOfAWholeTab() {
    QFETCH(form_model, form);
    QFETCH(int, field);
    QFETCH(int, mark);
    const veltora::tab_verdict verdict = veltora::judge(form, form_tab::instrument);
    const tab_view view = veltora::view_of(tab_view_input{form, verdict});
    QCOMPARE(mark_of(view, place_of(form_field(field))),
             std::optional<field_mark>(field_mark(mark)));
}

// Until the tab was left only the field that changed is decided: another empty
// field is not marked red, and one marked red before keeps its mark.
void test_tab_view::senderOnlyDecidesTheSenderAlone() {
    form_model form = complete_form();
    form.mitypeNumber.clear();
    form.modification.clear();
    form.serial_counter.clear();
    const veltora::tab_verdict verdict = veltora::judge(form, form_tab::instrument);
    tab_view_input input{form, verdict};
    input.whole_tab = false;
    input.sender = place_of(form_field::modification);
    input.red = {place_of(form_field::counter_zav_number)};
    const tab_view view = veltora::view_of(input);

    QCOMPARE(mark_of(view, place_of(form_field::modification)),
             std::optional<field_mark>(field_mark::red));
    QVERIFY(mark_of(view, place_of(form_field::mitypeNumber)) != field_mark::red);
    QCOMPARE(mark_of(view, place_of(form_field::counter_zav_number)), std::nullopt);
    // The line is not the sender's to show.
    QVERIFY(!view.line.shown);

    // A sender that is no place of the form's (a switch) decides no mark.
    input.sender.reset();
    QVERIFY(mark_of(veltora::view_of(input), place_of(form_field::modification)) !=
            field_mark::red);
}

// A place red as the check starts and left red by it keeps its red mark and
// its tooltip, whatever the registry says of its value.
void test_tab_view::amberNeverTakesARedPlace() {
    form_model form = complete_form();
    form.modification = too_long();
    const veltora::tab_verdict verdict = veltora::judge(form, form_tab::instrument);
    tab_view_input input{form, verdict};
    input.whole_tab = false;
    input.sender = place_of(form_field::mitypeNumber);
    input.red = {place_of(form_field::modification)};
    const tab_view view = veltora::view_of(input);
    const veltora::place_view* const modification = view.find(place_of(form_field::modification));
    QVERIFY(!modification ||
            (modification->mark != field_mark::amber && modification->tip == tip_change::keep));
    // The alert still names the rule: the line turns amber.
    QCOMPARE(view.line.shown, true);
    QCOMPARE(view.line.colour, alert_colour::amber);
    QVERIFY(view.line_tip && view.line_tip->contains(QStringLiteral("128")));
}

// The line: red while the whole tab is incomplete, with the problems as its
// tooltip; amber while only the registry objects; an amber line comes down
// once nothing is refused any more; an incomplete tab's red outranks amber.
void test_tab_view::alertLine_data() {
    QTest::addColumn<form_model>("form");
    QTest::addColumn<bool>("whole_tab");
    QTest::addColumn<bool>("amber_before");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("colour");
    QTest::addColumn<QString>("tip_contains");

    form_model incomplete = complete_form();
    incomplete.mitypeNumber.clear();
    incomplete.modification = too_long();
    QTest::newRow("incomplete and refused: red, naming what is missing")
        << incomplete << true << false << true << int(alert_colour::red)
        << QStringLiteral("не заполнено");
    form_model refused = complete_form();
    refused.modification = too_long();
    QTest::newRow("complete but refused: amber, naming the rule")
        << refused << true << false << true << int(alert_colour::amber) << QStringLiteral("128");
    QTest::newRow("an amber line comes back while still refused")
        << refused << true << true << true << int(alert_colour::amber) << QStringLiteral("128");
    QTest::newRow("an amber line comes down once mended")
        << complete_form() << false << true << false << int(alert_colour::red) << QString();
    QTest::newRow("a complete tab shows no line")
        << complete_form() << true << false << false << int(alert_colour::red) << QString();
}

void test_tab_view::alertLine() {
    QFETCH(form_model, form);
    QFETCH(bool, whole_tab);
    QFETCH(bool, amber_before);
    QFETCH(bool, shown);
    QFETCH(int, colour);
    QFETCH(QString, tip_contains);
    const veltora::tab_verdict verdict = veltora::judge(form, form_tab::instrument);
    tab_view_input input{form, verdict};
    input.whole_tab = whole_tab;
    if (amber_before)
        input.line = {true, alert_colour::amber};
    const tab_view view = veltora::view_of(input);
    QCOMPARE(view.line.shown, shown);
    QCOMPARE(view.line.colour, alert_colour(colour));
    if (!tip_contains.isEmpty())
        QVERIFY2(view.line_tip && view.line_tip->contains(tip_contains),
                 qPrintable(view.line_tip.value_or(QStringLiteral("(none)"))));
    else if (amber_before)
        QCOMPARE(view.line_tip, std::optional<QString>(QString()));
}

// Tab 2: the date conflict is decided only once the fields above it are
// filled; a sticker run that cannot start is red at once with its reason,
// whichever field changed; one sticker on many instruments is amber.
void test_tab_view::verificationTab_data() {
    QTest::addColumn<form_model>("form");
    QTest::addColumn<bool>("conflict_decided");
    QTest::addColumn<bool>("conflict_shown");
    QTest::addColumn<bool>("sticker_problem");
    QTest::addColumn<int>("sticker_mark");
    QTest::addColumn<bool>("line_shown");

    form_model conflict = complete_form();
    conflict.validDate = conflict.vrfDate;
    QTest::newRow("equal dates on a filled tab")
        << conflict << true << true << false << int(field_mark::none) << true;
    form_model conflict_and_empty = conflict;
    conflict_and_empty.miOwner.clear();
    QTest::newRow("the conflict waits while the owner is empty")
        << conflict_and_empty << false << false << false << int(field_mark::none) << false;
    form_model short_run = complete_form();
    short_run.numbers.stickers = veltora::sticker_mode::run;
    short_run.stickerNum = QStringLiteral("123");
    QTest::newRow("a run from three digits")
        << short_run << true << false << true << int(field_mark::red) << true;
    form_model shared = complete_form();
    shared.total_results = 3;
    QTest::newRow("one sticker on three instruments")
        << shared << true << false << false << int(field_mark::amber) << true;
}

void test_tab_view::verificationTab() {
    QFETCH(form_model, form);
    QFETCH(bool, conflict_decided);
    QFETCH(bool, conflict_shown);
    QFETCH(bool, sticker_problem);
    QFETCH(int, sticker_mark);
    QFETCH(bool, line_shown);
    const veltora::tab_verdict verdict = veltora::judge(form, form_tab::verification);
    tab_view_input input{form, verdict};
    input.whole_tab = false;
    input.sender = place_of(form_field::miOwner);
    const tab_view view = veltora::view_of(input);
    QCOMPARE(view.date_conflict.has_value(), conflict_decided);
    if (conflict_decided)
        QCOMPARE(view.date_conflict->has_value(), conflict_shown);
    QVERIFY(view.sticker_problem.has_value());
    QCOMPARE(view.sticker_problem->has_value(), sticker_problem);
    if (sticker_problem)
        QVERIFY(!view.sticker_problem->value().isEmpty());
    QCOMPARE(mark_of(view, place_of(form_field::stickerNum)),
             std::optional<field_mark>(field_mark(sticker_mark)));
    QCOMPARE(view.line.shown, line_shown);
}

// A rule of a means page marks the field on the page that breaks it, not the
// same field on another page.
void test_tab_view::amberOnTheRightMeansPage() {
    using veltora::means_page;
    form_model form = complete_form();
    form.reference_materials.resize(2);
    form.reference_materials[0].type = QStringLiteral("ГСО 1");
    form.reference_materials[1].type = QString(300, QChar(0x0416));
    const veltora::tab_verdict verdict = veltora::judge(form, form_tab::means);
    tab_view_input input{form, verdict};
    input.scope = veltora::view_scope::registry_only;
    const tab_view view = veltora::view_of(input);
    QCOMPARE(mark_of(view, page_place(means_page::reference_material, 1, "type")),
             std::optional<field_mark>(field_mark::amber));
    QCOMPARE(mark_of(view, page_place(means_page::reference_material, 0, "type")),
             std::optional<field_mark>(field_mark::none));
    const veltora::place_view* const refused =
        view.find(page_place(means_page::reference_material, 1, "type"));
    QCOMPARE(refused->tip, tip_change::alert);
    QVERIFY(!refused->alert.isEmpty());
}

QTEST_APPLESS_MAIN(test_tab_view)
#include "test_tab_view.moc"

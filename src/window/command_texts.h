#pragma once

// Texts of the menu's dialogs: the about box and the close confirmation. They
// are set at run time, through tr() in the main window's translation context
// (form_text::tr).

namespace form_text {

constexpr const char* about_title = "Информация";
constexpr const char* about_text = "Программное обеспечение: Велтора";
constexpr const char* about_developer = "Разработчик: ООО «Велтора Софт»";
constexpr const char* about_support = "Техническая поддержка: support@veltora-soft.example";
constexpr const char* about_close = "Закрыть";

constexpr const char* close_title = "Предупреждение";
constexpr const char* close_question = "Закрыть приложение?";
// Added to the close question when an opened template has unsaved changes.
constexpr const char* close_unsaved = "Изменения шаблона «%1» не сохранены.";
constexpr const char* close_save = "Сохранить и закрыть";
constexpr const char* close_discard = "Закрыть без сохранения";
constexpr const char* close_cancel = "Отмена";

} // namespace form_text

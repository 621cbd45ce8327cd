#pragma once

namespace veltora {

// Shown on the splash screen and in the about box, and written into every
// application file's header comment. UTF-8, so it can go straight to tr().
inline constexpr char version[] = "Версия программы: 2.2";

} // namespace veltora

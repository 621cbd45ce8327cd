#pragma once

#include <QString>

namespace veltora {

// Who is at the workstation, as the journal records them: the system's login
// name ($USER, or %USERNAME% on Windows); empty when the system does not say.
QString os_user_name();

} // namespace veltora

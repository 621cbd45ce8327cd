/*
 * Takes the login name from USER, or from USERNAME when that is empty.
 */
#include "os_user.h"

namespace veltora {

QString os_user_name() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user;
}

} // namespace veltora

// Who is asking, on Windows: the computer's and the account's names.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/account.h"

#include <string>

#include "platform/win32/wide.h"

namespace ktr::port {

using namespace win32;

std::u16string CallerAccountName() {
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD computerChars = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(computer, &computerChars)) computer[0] = 0;
    constexpr DWORD kUserChars = 257; // UNLEN + 1
    wchar_t user[kUserChars] = {};
    DWORD userChars = kUserChars;
    if (!::GetUserNameW(user, &userChars)) user[0] = 0;
    return U(computer) + u"\\" + U(user);
}

} // namespace ktr::port

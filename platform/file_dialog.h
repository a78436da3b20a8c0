// The open and save file dialogs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dialog.h"

namespace ktr::port {

struct FileRequest {
    std::u16string title;
    std::u16string filterName;       // e.g. u"Form files"
    std::u16string filterPattern;    // e.g. u"*.ofe"
    std::u16string defaultExtension; // without the dot
    std::u16string initialPath;      // folder or file
};

// The path the person chose; nullopt when the dialog was cancelled.
KTR_PORT_API std::optional<std::u16string> AskOpenFile(Dialog* owner, const FileRequest& request);
KTR_PORT_API std::optional<std::u16string> AskSaveFile(Dialog* owner, const FileRequest& request);

} // namespace ktr::port

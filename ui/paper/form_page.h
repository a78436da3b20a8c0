// The stored-form page of the document sheet (dialog 392): whether the job
// registers a form file or prints over one, the file, the form's name and
// information, and a preview of its first page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog_controller.h"
#include "ui/paper/dialog_layout.h"

namespace ktr {

namespace form_page {
inline constexpr std::uint32_t kTemplate = 392;
inline constexpr std::uint32_t kTitleText = 5298;
inline constexpr port::ControlId kFunction = 1263;
inline constexpr port::ControlId kGroup = 1297;
inline constexpr port::ControlId kPrintMode = 1229;
inline constexpr port::ControlId kRegisterMode = 1228;
inline constexpr port::ControlId kPathLabel = 1278;
inline constexpr port::ControlId kPrintPath = 1275;
inline constexpr port::ControlId kRegisterPath = 1257;
inline constexpr port::ControlId kBrowse = 1260;
inline constexpr port::ControlId kInfoLabel = 1279;
inline constexpr port::ControlId kInfo = 1271;
inline constexpr port::ControlId kNameLabel = 1280;
inline constexpr port::ControlId kName = 1274;
inline constexpr port::ControlId kOverlay = 1269;
inline constexpr port::ControlId kPreviewOn = 1296;
inline constexpr port::ControlId kPreview = 1298;
inline constexpr port::ControlId kDefaults = 1125;
inline constexpr port::ControlId kSettingsNameLabel = 1304;
inline constexpr port::ControlId kSettingsName = 1303;

inline constexpr std::size_t kPathChars = 259;
inline constexpr std::size_t kNameChars = 31;
inline constexpr std::uint32_t kMessageOverlay = 4058;
inline constexpr std::uint32_t kMessageNotApplied = 4059;
inline constexpr std::uint32_t kMessageNotFormFile = 4078;
inline constexpr std::uint32_t kModeFlagsMask = 0xF0000000; // bits 28 to 31
inline constexpr char16_t kHelpTopic[] = u"::/HAS_OLD_INFO.html";
inline constexpr char16_t kFilterName[] = u"Form files(*.ofe)";
inline constexpr char16_t kFilterPattern[] = u"*.ofe";
inline constexpr char16_t kExtension[] = u"ofe";
} // namespace form_page

// What ReadFormInfo found.
inline constexpr std::int32_t kFormInfoMissing = 0;
inline constexpr std::int32_t kFormInfoInvalid = 1;
inline constexpr std::int32_t kFormInfoValid = 2;

// Reads the form file at `path` into the page: clears the information
// edit, puts the stored form's name into the name edit and appends the
// information text of its first page set-up. In register mode nothing is
// read and the answer is kFormInfoValid.
std::int32_t ReadFormInfo(port::Dialog& page, port::ControlId info, const std::u16string& path, bool registerMode,
                          bool inches, std::uint64_t model);

const port::DialogTemplate& FormPageTemplate();
const DialogLayout& FormPageLayout();
std::unique_ptr<port::DialogController> MakeFormPage();

} // namespace ktr

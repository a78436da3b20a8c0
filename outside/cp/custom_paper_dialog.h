// The custom paper dialog: a list of the custom size and the person's own
// papers, the fields of the paper chosen (name, kind, sizes, margins and
// gaps) in millimetres or inches, and the buttons that register, delete
// and confirm it through the driver's callbacks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "outside/cp/zrt45cp.h"
#include "platform/dialog_controller.h"

namespace ktr::ccpd {

inline constexpr std::uint32_t kTemplate = 100;
inline constexpr port::ControlId kPaperLabel = 1000;
inline constexpr port::ControlId kPaperList = 1001;
inline constexpr port::ControlId kNameLabel = 1002;
inline constexpr port::ControlId kName = 1003;
inline constexpr port::ControlId kKindLabel = 1004;
inline constexpr port::ControlId kKind = 1005;
inline constexpr port::ControlId kMillimetres = 1006;
inline constexpr port::ControlId kInches = 1007;
// The nine length fields, in the order of TypedPaperValues, and their labels.
inline constexpr port::ControlId kFirstField = 1011;
inline constexpr port::ControlId kFirstFieldLabel = 1021;
inline constexpr std::size_t kFieldCount = 9;
inline constexpr port::ControlId kWidth = kFirstField, kLength = 1012, kTop = 1013, kBottom = 1014, kLeft = 1015,
                                 kRight = 1016, kGap = 1017, kLeftGap = 1018, kRightGap = 1019;
inline constexpr port::ControlId kRegister = 1030;
inline constexpr port::ControlId kDelete = 1031;
inline constexpr std::size_t kNameChars = 63;
inline constexpr std::size_t kFieldChars = 7;

// The fields a kind offers (the bits of a paper record's field mask).
inline constexpr std::uint32_t kMaskWidth = 8, kMaskLength = 16, kMaskGap = 0x800, kMaskLeftGap = 0x1000,
                               kMaskRightGap = 0x2000;

// What OpenCCPD and SetCCPDPaperTypeInfo gave the session.
struct Session {
    void* pageWindow = nullptr;
    void* printer = nullptr;
    PaperRecord opened{};
    CallbackRecord callbacks{};
    std::array<std::int32_t, kPaperTypeBlocks * kPaperTypeBlockValues> limits{};
    std::uint32_t classes = 0;
    std::uint32_t features = 0;
};

// The field mask of `kind` from the session's limits: width and length,
// the gap or mark where its class has one, the side gaps for label stock.
std::uint32_t FieldMaskOfKind(const Session& session, std::uint32_t kind);

// The text of a length in hundredths of its unit ("23.90" becomes "23.9").
std::u16string LengthText(std::int32_t hundredths);
// A typed length in hundredths; at most two decimals count.
std::int32_t ReadLength(std::u16string_view text);

const port::DialogTemplate& CustomPaperTemplate();
// Ends with 1 when the person confirmed a paper (then `state.current`).
std::unique_ptr<port::DialogController> MakeCustomPaperDialog(Session& session, DialogState& state);

} // namespace ktr::ccpd

// Numbers of the pictures in the resource library ZRT45RD. The library and
// the pages that load from it both take them from here.
#pragma once

#include <cstdint>

namespace ktr::rd {

// Sheet page icons
inline constexpr std::uint32_t kIconUtilityPage = 150;
inline constexpr std::uint32_t kIconPaperPage = 151;
inline constexpr std::uint32_t kIconColourPage = 152;
inline constexpr std::uint32_t kIconLayoutPage = 355;
inline constexpr std::uint32_t kIconFormPage = 455;
inline constexpr std::uint32_t kIconCutPage = 457;

// The colour preview's sample picture: a 24-bit 189 × 137 bitmap, and the
// same picture as a device-independent bitmap of type "BIN".
inline constexpr std::uint32_t kBitmapSamplePicture = 395;
inline constexpr std::uint32_t kDataSamplePicture = 397;
inline constexpr char kDataType[] = "BIN";
inline constexpr std::int32_t kSampleWidth = 189;
inline constexpr std::int32_t kSampleHeight = 137;

// Cut page: the mode icons and the pictures the cut positions are drawn on.
inline constexpr std::uint32_t kIconCutLabelMode = 458;
inline constexpr std::uint32_t kIconCutPageMode = 459;
// The layout page's icons: pages per sheet, border, page order normal and
// reverse, and the paper option's slow and fast ends with their automatic
// forms.
inline constexpr std::uint32_t kIconLayoutPages = 710, kIconLayoutBorder = 711;
inline constexpr std::uint32_t kIconOrderNormal = 712, kIconOrderReverse = 713;
inline constexpr std::uint32_t kIconSpeedSlow = 714, kIconSpeedFast = 715;
inline constexpr std::uint32_t kIconSpeedAutoSlow = 716, kIconSpeedAutoFast = 717;
inline constexpr std::uint32_t kBitmapCutLabelMode = 460;
inline constexpr std::uint32_t kBitmapCutPageMode = 461;
inline constexpr std::int32_t kCutPictureWidth = 524;
inline constexpr std::int32_t kCutPictureHeight = 115;

// Paper preview: backgrounds of the size picture (views 1, 4, 5 and views
// 2, 3), bases of the picture view (view 1 or 2, kind below 128 or not) and
// the illustrations pasted into them.
// They are numbered from 600 on, clear of the utility buttons' and the head
// alignment's pictures.
inline constexpr std::uint32_t kBitmapPreviewBackground = 600;
inline constexpr std::uint32_t kBitmapPreviewBackgroundSmall = 601;
inline constexpr std::uint32_t kBitmapPictureBase = 602;  // + 2 × (view − 1) + (kind ≥ 128)
inline constexpr std::uint32_t kBitmapIllustration = 610; // + shape + 3 × family
inline constexpr std::int32_t kIllustrationShapes = 3;    // tall, square, wide
inline constexpr std::int32_t kIllustrationFamilies = 3;  // label, continuous, continuous with marks

// Favourites drop-down (16 x 16 design pixels): the current settings, the
// defaults, a stored favourite, and one whose paper cannot be printed.
inline constexpr std::uint32_t kIconFavouriteCurrent = 291;
inline constexpr std::uint32_t kIconFavouriteDefaults = 296;
inline constexpr std::uint32_t kIconFavourite = 298;
inline constexpr std::uint32_t kIconFavouriteUnavailable = 299;
inline constexpr std::int32_t kSmallIconSide = 32; // drawn for 192 dpi: 16 pixels at 96

// Layout page: the sheet with its pages, one picture per pages-per-sheet
// value and orientation (two and six pages choose by the paper's shape).
inline constexpr std::uint32_t kBitmapLayoutOnePortrait = 432;
inline constexpr std::uint32_t kBitmapLayoutTwoSquat = 434;
inline constexpr std::uint32_t kBitmapLayoutFourPortrait = 435;
inline constexpr std::uint32_t kBitmapLayoutSixSquat = 436;
inline constexpr std::uint32_t kBitmapLayoutNinePortrait = 437;
inline constexpr std::uint32_t kBitmapLayoutSixteenPortrait = 438;
inline constexpr std::uint32_t kBitmapLayoutOneLandscape = 433;
inline constexpr std::uint32_t kBitmapLayoutTwoLong = 439;
inline constexpr std::uint32_t kBitmapLayoutFourLandscape = 440;
inline constexpr std::uint32_t kBitmapLayoutSixLong = 441;
inline constexpr std::uint32_t kBitmapLayoutNineLandscape = 442;
inline constexpr std::uint32_t kBitmapLayoutSixteenLandscape = 443;

// The utility page's picture buttons, normal and pressed, 38 × 38.
struct ButtonPictures {
    std::uint32_t normal, pressed;
};
inline constexpr std::int32_t kButtonPictureSide = 38;
inline constexpr ButtonPictures kButtonCleaning{178, 179};       // C
inline constexpr ButtonPictures kButtonDeepCleaning{471, 472};   // D
inline constexpr ButtonPictures kButtonFeed{180, 181};           // F
inline constexpr ButtonPictures kButtonAlignment{194, 191};      // H
inline constexpr ButtonPictures kButtonInformation{193, 192};    // P
inline constexpr ButtonPictures kButtonStandby{184, 177};        // S
inline constexpr ButtonPictures kButtonSleepTimer{183, 182};     // T
inline constexpr ButtonPictures kButtonInkReplacement{202, 201}; // K
inline constexpr ButtonPictures kButtonMonitor{188, 187};        // M
inline constexpr ButtonPictures kButtonSpecial{186, 185};        // E
inline constexpr ButtonPictures kButtonCutPosition{424, 425};    // U
inline constexpr ButtonPictures kButtonCutterCheck{200, 199};    // R
inline constexpr ButtonPictures kButtonReceiptColours{481, 480}; // I
inline constexpr ButtonPictures kButtonHeadRefresh{479, 478};    // O
inline constexpr ButtonPictures kButtonTransport{477, 476};      // Q
inline constexpr ButtonPictures kButtonMedia{499, 498};          // Z
inline constexpr ButtonPictures kUtilityButtons[] = {
    kButtonCleaning,       kButtonDeepCleaning, kButtonFeed,        kButtonAlignment,
    kButtonInformation,    kButtonStandby,      kButtonSleepTimer,  kButtonInkReplacement,
    kButtonMonitor,        kButtonSpecial,      kButtonCutPosition, kButtonCutterCheck,
    kButtonReceiptColours, kButtonHeadRefresh,  kButtonTransport,   kButtonMedia,
};

// The settings list's row icons (16 x 16 design pixels), in the list's
// image-list order.
inline constexpr std::uint32_t kSettingsListIcons[18] = {175, 176, 283, 173, 171, 145, 140, 177, 375,
                                                         388, 386, 343, 342, 381, 142, 144, 143, 394};

// Head alignment: the pattern pictures of dialog 5110 and of dialog 5111,
// for the wide and the narrow pattern, before the pattern has printed and
// after. The marks of the current entry are drawn on them in their own
// pixels.
struct PatternPictures {
    std::uint32_t before, after;
};
inline constexpr PatternPictures kBitmapAlignmentWide{429, 426};
inline constexpr PatternPictures kBitmapAlignmentNarrow{430, 427};
inline constexpr PatternPictures kBitmapDetailWide{485, 483};
inline constexpr PatternPictures kBitmapDetailNarrow{484, 482};
inline constexpr std::int32_t kPatternHeight = 270;
inline constexpr std::int32_t kPatternWideWidth = 264, kPatternNarrowWidth = 146;
// The paper-class pictures above the three class captions (narrow, middle,
// wide media): + 2 × caption + 1 when the class is the paper's.
inline constexpr std::uint32_t kBitmapPaperClass = 620;
inline constexpr std::int32_t kPaperClassWidth = 48, kPaperClassHeight = 28;

} // namespace ktr::rd

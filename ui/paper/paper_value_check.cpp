/*
 * Checks a paper's dimensions against the limits of its class and corrects the first one that
 * breaks them. CheckPaperValues looks up the class by paper kind, works on a local copy of the
 * values and lets Checker clamp fields and word the message. A correction that yields a field code
 * ends the call, so a paper with several bad values needs several calls. The order matters: width
 * and length come before what is measured against them, and the printable-area test of the right
 * margin follows the side gaps. The limit tables exist once per unit, and BuildPaperTypeInfo
 * flattens them for the custom paper dialog.
 */
#include "ui/paper/paper_value_check.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "ui/core/numeric_edit.h"

namespace ktr {

using namespace paper_check;

namespace {

// Kinds of each class.
bool LabelKind(std::uint32_t kind) { return kind == 0 || kind == 16; }
// Includes kind 9, which has a class of its own in kClasses. What these kinds share is the extra
// rule that ties the mark length to the paper length.
bool MarkKind(std::uint32_t kind) {
    return kind == 1 || kind == 3 || kind == 9 || kind == 17 || kind == 18 || kind == 19;
}
bool GapKind(std::uint32_t kind) { return LabelKind(kind) || kind == kPaperKindLabelOnLiner || MarkKind(kind); }

//                                   width        length     t/b  side     left gap  right gap  gap      total
constexpr PaperClassLimits kLabelMm{240, 1190, 60, 4000, 15, 15, 15, 5, 25, 5, 955, 25, 95, 250, 1200};
// The inch rows are literal values, not derived from the millimetre rows: ToInch would make 469 of
// 1190, while this row holds 468. A limit changed in one unit has to be changed by hand in the
// other.
constexpr PaperClassLimits kLabelIn{94, 468, 24, 1575, 6, 6, 6, 2, 10, 2, 376, 10, 37, 98, 472};
constexpr PaperClassLimits kLinerMm{240, 1068, 60, 4000, -1, -1, -1, 13, 25, 13, 947, 25, 95, 250, 1200};
constexpr PaperClassLimits kLinerIn{94, 420, 24, 1575, -1, -1, -1, 5, 10, 5, 373, 10, 37, 98, 472};
// The zeros turn the side-gap, total and gap checks off for this class, because CheckPaperValues
// runs them for a leftGapMin or gapMax above 0.
constexpr PaperClassLimits kPlainMm{250, 1200, 60, 4000, 15, 27, 25, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr PaperClassLimits kPlainIn{98, 472, 24, 1575, 6, 11, 10, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr PaperClassLimits kMarkMm{250, 1200, 60, 4000, 15, 27, 25, 0, 0, 0, 0, 30, 100, 0, 0};
constexpr PaperClassLimits kMarkIn{98, 472, 24, 1575, 6, 11, 10, 0, 0, 0, 0, 12, 39, 0, 0};
constexpr PaperClassLimits kTagMm{250, 1200, 60, 4000, 8, 5, 3, 0, 0, 0, 0, 30, 100, 0, 0};
constexpr PaperClassLimits kTagIn{98, 472, 24, 1575, 3, 2, 1, 0, 0, 0, 0, 12, 39, 0, 0};

struct ClassEntry {
    std::uint32_t kinds; // bit n: kind n
    const PaperClassLimits* mm;
    const PaperClassLimits* in;
};
// No kind appears in two entries, so the order doesn't affect LimitsOf. BuildPaperTypeInfo writes
// one block per entry in this order, so the array must not grow beyond kPaperTypeBlocks.
constexpr ClassEntry kClasses[] = {
    {(1u << 0) | (1u << 16), &kLabelMm, &kLabelIn},
    {1u << 8, &kLinerMm, &kLinerIn},
    {(1u << 2) | (1u << 7), &kPlainMm, &kPlainIn},
    {(1u << 1) | (1u << 3) | (1u << 17) | (1u << 18) | (1u << 19), &kMarkMm, &kMarkIn},
    {1u << 9, &kTagMm, &kTagIn},
};

// What every class shares, millimetres (0.1 mm) and inches (0.01 in).
struct SharedLimits {
    std::int32_t reserve;                   // a margin leaves this much of the paper
    std::int32_t gapMargin, gapMarginSmall; // side gap plus margin
    std::int32_t gapQuotedMin, leftGapMax;  // the side gaps' absolute range
    std::int32_t rightGapMax;
    const char16_t* reserveText;
};
// The text repeats `reserve` for the kMarkTooLong message (30 as 3.0 mm, 12 as 0.12 in), so the
// two have to change together.
constexpr SharedLimits kSharedMm{30, 27, 25, 5, 50, 955, u"3.0"};
constexpr SharedLimits kSharedIn{12, 11, 10, 2, 20, 376, u"0.12"};
// The widest the head prints: the right margin takes what lies beyond.
constexpr std::int32_t kPrintableWidth = 1087, kPrintableWidthSmall = 1089;

// Rounds 0.1 mm to 0.01 in, with 127 as half of 254: 1087 gives 108827 / 254 = 428. The product is
// 32-bit, which is ample for the two printable widths passed in.
std::int32_t ToInch(std::int32_t tenths) { return (tenths * 100 + 127) / 254; }

// Fill inserts from left to right, so the arguments of each Say call must follow the order of the
// %s in its format.
constexpr char16_t kRange[] = u"%s is out of range. \r\nSet it between %s and %s.";
constexpr char16_t kGreater[] = u"%s is out of range. \r\nSet greater than %s.";
constexpr char16_t kLess[] = u"%s is out of range. \r\nSet less than %s.";
constexpr char16_t kPrintableExceeded[] = u"Maximum printable area has been exceeded.\r\nSetting %s to %s.";
constexpr char16_t kWidthExceeds[] = u"Width exceeds the printable area. \r\nSet %s between %s and %s.";
constexpr char16_t kMarkTooLong[] = u"%s is out of range. \r\nSet greater than \"%s - %s\".";

// Replaces each %s by the next insert. Once the inserts run out a further %s is copied as it
// stands, and surplus inserts are dropped.
std::u16string Fill(std::u16string_view format, std::initializer_list<std::u16string> inserts) {
    std::u16string out;
    auto insert = inserts.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's' && insert != inserts.end()) {
            out += *insert++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

using Field = std::int32_t PaperFields::*;

// Clamps fields in place and writes the message for one CheckPaperValues call. It holds
// references, so a correction is at once visible in the caller's variables, and it must not
// outlive them. `v` is in the unit of the limits; `typed` holds hundredths and serves to recognise
// ties.
class Checker {
public:
    Checker(PaperFields& v, const PaperFields& typed, bool inch, PaperCheckMessage& message)
        : v_(v), typed_(typed), inch_(inch), message_(message) {}

    // The decimal point is fixed, whatever the locale: 250 reads 25.0 in millimetre mode, 98 reads
    // 0.98 in inch mode.
    std::u16string Number(std::int32_t value) const { return FormatDecimal(value, inch_ ? 2 : 1, u'.'); }

    // In millimetre mode a value typed exactly on the bound is not broken
    // by the rounding to 0.1 mm.
    bool Tie(Field f, std::int32_t bound) const { return !inch_ && typed_.*f == bound * 10; }

    // True when the value was corrected with a message.
    bool Range(Field f, std::int32_t min, std::int32_t max, const char16_t* name) {
        const std::int32_t value = v_.*f;
        if (value >= min && value <= max) return false;
        const std::int32_t bound = value < min ? min : max;
        // The bound is stored even on a tie: a stored 249 with 2500 typed becomes 250 without a
        // message, and the checks go on with the next field.
        v_.*f = bound;
        if (Tie(f, bound)) return false;
        Say(kRange, {name, Number(min), Number(max)});
        return true;
    }

    void Say(std::u16string_view format, std::initializer_list<std::u16string> inserts) {
        message_.text = Fill(format, inserts);
    }

    PaperFields& v_;
    const PaperFields& typed_;
    bool inch_;
    PaperCheckMessage& message_;
};

} // namespace

// Caps at INT32_MAX so that a huge unsigned value stays a too-large positive one and doesn't turn
// negative.
PaperFields FieldsOfRecord(const PaperRecord& p) {
    const auto i = [](std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX)); };
    return {i(p.paperWidth),  i(p.paperLength), i(p.topMargin), i(p.bottomMargin), i(p.leftMargin),
            i(p.rightMargin), i(p.labelGap),    i(p.leftLiner), i(p.rightLiner)};
}

// Negative values are stored as 0, since the cast to unsigned would make them huge.
void StoreFields(const PaperFields& f, PaperRecord& p) {
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    p.paperWidth = u(f.width);
    p.paperLength = u(f.length);
    p.topMargin = u(f.top);
    p.bottomMargin = u(f.bottom);
    p.leftMargin = u(f.left);
    p.rightMargin = u(f.right);
    p.labelGap = u(f.gap);
    p.leftLiner = u(f.leftGap);
    p.rightLiner = u(f.rightGap);
}

PaperFields TenthsOfMillimetre(const PaperFields& typed, bool inch) {
    // 0.01 in × 254 / 100 = 0.1 mm; 0.01 mm / 10 = 0.1 mm; both rounded.
    const auto c = [inch](std::int32_t v) {
        // Widened first because v * 254 can overflow 32 bits. 394 typed in inches gives (100076 +
        // 50) / 100 = 1001, that is 100.1 mm; 10004 typed in hundredths of a millimetre gives
        // 1000.
        const std::int64_t w = v;
        return static_cast<std::int32_t>(inch ? (w * 254 + 50) / 100 : (w + 5) / 10);
    };
    return {c(typed.width), c(typed.length), c(typed.top),     c(typed.bottom),  c(typed.left),
            c(typed.right), c(typed.gap),    c(typed.leftGap), c(typed.rightGap)};
}

const PaperClassLimits* LimitsOf(std::uint32_t kind, bool inch) {
    // Shifting a 32-bit mask by 32 or more is undefined, so such kinds leave before the loop.
    if (kind >= 32) return nullptr;
    for (const auto& c : kClasses) {
        if ((c.kinds & (1u << kind)) != 0) return inch ? c.in : c.mm;
    }
    return nullptr;
}

// A block holds the kind mask, 14 limits in millimetres and the same 14 in inches, 29 values in
// all. The rest of the block and the blocks after the last class stay 0 from the initialiser. The
// order of `values` is the layout the reader relies on, so inserting a limit in the middle shifts
// the ones behind it.
PaperTypeInfo BuildPaperTypeInfo(bool smallMargin) {
    PaperTypeInfo info{};
    std::size_t block = 0;
    for (const auto& c : kClasses) {
        std::int32_t* out = info.blocks[block++];
        std::size_t at = 0;
        out[at++] = static_cast<std::int32_t>(c.kinds);
        for (const PaperClassLimits* l : {c.mm, c.in}) {
            const std::int32_t values[] = {
                l->widthMin,          l->widthMax,         l->lengthMin,
                l->lengthMax,         l->topBottomMin,     smallMargin ? l->sideMinSmall : l->sideMin,
                l->leftGapMin,        l->leftGapQuotedMax, l->rightGapMin,
                l->rightGapQuotedMax, l->gapMin,           l->gapMax,
                l->totalMin,          l->totalMax};
            for (std::int32_t v : values) out[at++] = v;
        }
    }
    return info;
}

// A kind without a class returns 0 at once, with the paper and the typed values untouched. From
// there on each return goes through `finish`, so silent corrections of ties reach the record even
// when the result is 0.
std::uint32_t CheckPaperValues(PaperRecord& paper, PaperFields& typed, bool inch, bool smallMargin,
                               PaperCheckMessage& message) {
    message = {};
    const std::uint32_t kind = paper.paperKind;
    const PaperClassLimits* limits = LimitsOf(kind, inch);
    if (!limits) return 0;
    const PaperClassLimits& l = *limits;
    const SharedLimits& s = inch ? kSharedIn : kSharedMm;
    PaperFields values = inch ? typed : FieldsOfRecord(paper);
    Checker c(values, typed, inch, message);
    PaperFields& v = values;

    // Inch mode hands the corrected values back in `typed` and derives the record from them.
    // Millimetre mode stores the record and leaves `typed` as it came in.
    const auto finish = [&](std::uint32_t code) {
        if (inch) {
            typed = values;
            StoreFields(TenthsOfMillimetre(values, true), paper);
        } else {
            StoreFields(values, paper);
        }
        return code;
    };

    const bool liner = kind == kPaperKindLabelOnLiner;
    const std::int32_t sideMin = smallMargin ? l.sideMinSmall : l.sideMin;
    // The right margin must hold what lies beyond the printable width.
    const auto printableRightMin = [&] {
        const std::int32_t widest = smallMargin ? kPrintableWidthSmall : kPrintableWidth;
        const std::int32_t limit = inch ? ToInch(widest) : widest;
        // A label 1100 wide with a left gap of 25 reaches 1125, which is 38 beyond 1087, so its
        // right margin must be at least 38. For other kinds the left gap doesn't count.
        const std::int32_t beyond = (LabelKind(kind) ? v.leftGap : 0) + v.width - limit;
        return std::max(sideMin, beyond);
    };

    if (c.Range(&PaperFields::width, l.widthMin, l.widthMax, u"Paper Width")) return finish(kWidth);
    if (!liner && l.sideMin >= 0) {
        // Width 250 and right margin 27 allow a left margin of 250 - 27 - 30 = 193. The right
        // margin is still unchecked here and may be huge; the outer max then keeps the upper bound
        // from falling below the lower one.
        const std::int32_t leftMax = std::max(v.width - v.right - s.reserve, l.sideMin);
        if (c.Range(&PaperFields::left, sideMin, leftMax, u"Left Margin")) return finish(kLeftMargin);
        // The printable minimum just widens the upper bound here. As a lower bound it is enforced
        // further down, once the left gap is settled.
        const std::int32_t rightMax = std::max(v.width - v.left - s.reserve, std::max(l.sideMin, printableRightMin()));
        if (c.Range(&PaperFields::right, sideMin, rightMax, u"Right Margin")) return finish(kRightMargin);
    }
    if (c.Range(&PaperFields::length, l.lengthMin, l.lengthMax, u"Paper Length")) return finish(kLength);
    if (!liner && l.topBottomMin >= 0) {
        const std::int32_t topMax = std::max(v.length - v.bottom - s.reserve, l.topBottomMin);
        if (c.Range(&PaperFields::top, l.topBottomMin, topMax, u"Top Margin")) return finish(kTopMargin);
        const std::int32_t bottomMax = std::max(v.length - v.top - s.reserve, l.topBottomMin);
        if (c.Range(&PaperFields::bottom, l.topBottomMin, bottomMax, u"Bottom Margin")) return finish(kBottomMargin);
    }

    if ((paper.fieldMask & kSideGaps) == kSideGaps && l.leftGapMin > 0) {
        const std::int32_t gapMargin = smallMargin ? s.gapMarginSmall : s.gapMargin;
        struct Side {
            Field gap, margin;
            // quotedMax appears in the message for a gap that is too small; absoluteMax is the
            // upper bound enforced.
            std::int32_t min, quotedMax, absoluteMax;
            const char16_t *name, *sumName;
            std::uint32_t code;
        } const sides[] = {
            {&PaperFields::leftGap, &PaperFields::left, l.leftGapMin, l.leftGapQuotedMax, s.leftGapMax, u"Left Gap",
             u"Left Gap + Left Margin", kLeftGap},
            {&PaperFields::rightGap, &PaperFields::right, l.rightGapMin, l.rightGapQuotedMax, s.rightGapMax,
             u"Right Gap", u"Right Gap + Right Margin", kRightGap},
        };
        for (const auto& side : sides) {
            if (v.*side.gap < side.min) {
                const bool tie = c.Tie(side.gap, side.min);
                v.*side.gap = side.min;
                if (!tie) c.Say(kRange, {side.name, c.Number(side.min), c.Number(side.quotedMax)});
                return finish(side.code);
            }
            // The gap gives way, not the margin: left gap 5 with left margin 15 makes 20, short of
            // 27, so the gap becomes 27 - 15 = 12.
            if (LabelKind(kind) && v.*side.gap + v.*side.margin < gapMargin) {
                if (!inch && typed.*side.gap + typed.*side.margin == gapMargin * 10) {
                    v.*side.gap += 1; // short only by the rounding of the two
                } else {
                    v.*side.gap = gapMargin - v.*side.margin;
                    c.Say(kGreater, {side.sumName, c.Number(gapMargin)});
                    return finish(side.code);
                }
            }
            if (v.*side.gap > side.absoluteMax) {
                v.*side.gap = side.absoluteMax;
                c.Say(kRange, {side.name, c.Number(s.gapQuotedMin), c.Number(side.absoluteMax)});
                return finish(side.code);
            }
        }
        const std::int32_t total = v.width + v.leftGap + v.rightGap;
        if (total < l.totalMin) {
            v.width = l.totalMin - v.leftGap - v.rightGap;
            c.Say(kGreater, {u"Paper Width + Left Gap + Right Gap", c.Number(l.totalMin)});
            return finish(kWidth);
        }
        if (total > l.totalMax) {
            // Rounding each part can push an exact total over the limit: 11505, 245 and 250 typed
            // make 12000, but are stored as 1151, 25 and 25, together 1201. The right gap then
            // drops to 24 and no message appears.
            const std::int32_t typedTotal = typed.width + typed.leftGap + typed.rightGap;
            if (!inch && typedTotal == l.totalMax * 10) {
                v.rightGap -= total - l.totalMax; // too large only by the rounding
            } else {
                // Here the width gives way: 1190 with gaps of 20 and 20 makes 1230, so it becomes
                // 1160.
                v.width = l.totalMax - v.leftGap - v.rightGap;
                c.Say(kLess, {u"Paper Width + Left Gap + Right Gap", c.Number(l.totalMax)});
                return finish(kWidth);
            }
        }
    }

    if (!liner && l.sideMin >= 0) {
        // The earlier test let the right margin go down to sideMin; this one raises it to cover
        // the strip beyond the printable width. Plain paper 1200 wide with margins of 27 needs
        // 1200 - 1087 = 113, and the message offers 113 to 1200 - 27 - 30 = 1143.
        const std::int32_t rightMin = printableRightMin();
        const std::int32_t rightMax = std::max(v.width - v.left - s.reserve, l.sideMin);
        if (v.right < rightMin) {
            v.right = rightMin;
            // No range is left to quote, so the message names the single value that was set.
            if (rightMax < rightMin) {
                c.Say(kPrintableExceeded, {u"Right Margin", c.Number(rightMin)});
            } else {
                c.Say(kWidthExceeds, {u"Right Margin", c.Number(rightMin), c.Number(rightMax)});
            }
            return finish(kRightMargin);
        }
        if (v.right > std::max(rightMax, rightMin)) {
            v.right = std::max(rightMax, rightMin);
            c.Say(kRange, {u"Right Margin", c.Number(rightMin), c.Number(std::max(rightMax, rightMin))});
            return finish(kRightMargin);
        }
    }

    if ((paper.fieldMask & kGap) != 0 && GapKind(kind) && l.gapMax > 0) {
        if (c.Range(&PaperFields::gap, l.gapMin, l.gapMax, u"Gap/Mark Length")) return finish(kGap);
        // The shortest paper still leaves room for the smallest mark, 60 - 30 = 30 in millimetres
        // and 24 - 12 = 12 in inches, so this correction can't fall below gapMin. That holds
        // because the length has been checked by now.
        if (MarkKind(kind) && v.gap > v.length - s.reserve) {
            v.gap = v.length - s.reserve;
            c.Say(kMarkTooLong, {u"Gap/Mark Length", u"Paper Length", s.reserveText});
            return finish(kGap);
        }
    }
    return finish(0);
}

} // namespace ktr

/*
 * Translates between a printer's device mode, the attributes PAPPL and IPP show for it, and the
 * settings words that change it. A table of vendor settings drives most of the work: it supplies
 * the attributes advertised, the values read back, the checks on incoming values and the order of
 * changes. Outward, a device mode becomes plain name and value texts, which are then written into
 * PAPPL's driver data. Inward, a request attribute is reduced to one name and value, turned into
 * words, sorted, and applied in one edit. Words come out empty when the device mode already holds
 * the value, so an unchanged setting causes no edit. Edits share one mutex and work on a copy,
 * which replaces the caller's device mode on success.
 */
#include "server/device_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/text.h"
#include "tools/ktr/settings_edit.h"
#include "ui/core/model_handle.h"
#include "ui/paper/cut_page.h"

namespace ktr::server {

namespace {

// Density and contrast use this range as well as the four inks. It is both what IPP advertises and
// what VendorWords enforces, so the two cannot drift apart.
constexpr std::int32_t kBalanceLow = -50, kBalanceHigh = 50;
constexpr std::int32_t kGammaFirst = 1, kGammaLast = 3;
constexpr std::int32_t kCountLow = 1, kCountHigh = 9999;
// The black-only value lies outside the numbered tones: 1 to 7 index kTones directly, while 255
// has no entry of its own and is shown as "black".
constexpr std::int32_t kBlackOnlyTone = 255, kLastTone = 7;
constexpr std::int32_t kDitherMethod = 1;
constexpr std::int16_t kLandscape = 2;
constexpr int kFine = 1200, kNormal = 600;

// Decides two things at once: the kind of IPP attributes a setting is advertised with, and how an
// incoming value is checked and turned into words.
enum class Syntax { Range, Keyword, Boolean };

// One vendor setting. The limits have a meaning for Range alone and the keywords for Keyword
// alone; the other kinds leave them at zero or empty. The name has to start with "ktr-", because
// VendorWords cuts four characters off to get the settings key.
struct Vendor {
    const char* name;
    Syntax syntax;
    std::int32_t low = 0, high = 0;
    std::vector<const char*> keywords = {};
};

// The position is the tone number: toneSelect 3 reads as "tone-3", and "tone-3" goes back out as
// "tone=3". Reordering the list would change what is stored.
const char* const kTones[] = {"black", "tone-1", "tone-2", "tone-3", "tone-4", "tone-5", "tone-6", "tone-7"};
// The position matches the stored sharpness, 0 to 3, which VendorValue uses as the index after
// clamping it.
const char* const kSharpness[] = {"off", "low", "medium", "high"};
const char* const kCuts[] = {"off", "end", "every-page", "every-n"};

// In the order their words are applied: grayscale before its tone, the
// cutter before its count.
const std::vector<Vendor>& Vendors() {
    // Built once on first use and not changed afterwards, so the pointers FindVendor returns into
    // it stay valid. A new entry also needs a branch in VendorValue, and one in VendorWords unless
    // the general handling of its syntax fits.
    static const std::vector<Vendor> vendors = {
        {"ktr-grayscale", Syntax::Boolean},
        {"ktr-tone", Syntax::Keyword, 0, 0, {std::begin(kTones), std::end(kTones)}},
        {"ktr-cyan-balance", Syntax::Range, kBalanceLow, kBalanceHigh},
        {"ktr-magenta-balance", Syntax::Range, kBalanceLow, kBalanceHigh},
        {"ktr-yellow-balance", Syntax::Range, kBalanceLow, kBalanceHigh},
        {"ktr-black-balance", Syntax::Range, kBalanceLow, kBalanceHigh},
        {"ktr-density", Syntax::Range, kBalanceLow, kBalanceHigh},
        {"ktr-contrast", Syntax::Range, kBalanceLow, kBalanceHigh},
        {"ktr-gamma", Syntax::Range, kGammaFirst, kGammaLast},
        {"ktr-sharpness", Syntax::Keyword, 0, 0, {std::begin(kSharpness), std::end(kSharpness)}},
        {"ktr-vivid", Syntax::Boolean},
        {"ktr-halftoning", Syntax::Keyword, 0, 0, {"dither", "diffusion"}},
        {"ktr-cut", Syntax::Keyword, 0, 0, {std::begin(kCuts), std::end(kCuts)}},
        {"ktr-cut-count", Syntax::Range, kCountLow, kCountHigh},
    };
    return vendors;
}

// Null is an ordinary answer here: callers use it to tell vendor settings from the standard ones.
const Vendor* FindVendor(const std::string& name) {
    for (const auto& v : Vendors()) {
        if (name == v.name) return &v;
    }
    return nullptr;
}

// The tests run from coarse to fine. With cutControl 0 the flags are not looked at, so leftover
// flags still read as "off". A cutter that is on without the during flag reads as "end", whatever
// the page-mode flag says.
std::string CutOf(const DevMode& dm) {
    if (dm.cutControl == 0) return "off";
    if ((dm.cutFlags & cut::kFlagDuring) == 0) return "end";
    return (dm.cutFlags & cut::kFlagPageMode) != 0 ? "every-page" : "every-n";
}

std::string ToneOf(const ColourBlock& c) {
    // Guards the index into kTones. Values outside 1 to 7, such as 0 or the black-only 255, fall
    // through to "black".
    if (c.toneSelect >= 1 && c.toneSelect <= kLastTone) return kTones[c.toneSelect];
    return kTones[0];
}

// Gives the value in the same spelling that VendorWords accepts, so WordsFor can compare the two
// as plain text. Each name in the table has a branch. A Range setting without one would return an
// empty text, on which std::stoi in AddVendorAttributes throws.
std::string VendorValue(const std::string& name, const DevMode& dm) {
    const ColourBlock& c = dm.colourBlock;
    const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    if (name == "ktr-grayscale") return flag(c.monochrome == 1);
    if (name == "ktr-tone") return ToneOf(c);
    if (name == "ktr-cyan-balance") return std::to_string(c.cyanBalance);
    if (name == "ktr-magenta-balance") return std::to_string(c.magentaBalance);
    if (name == "ktr-yellow-balance") return std::to_string(c.yellowBalance);
    if (name == "ktr-black-balance") return std::to_string(c.blackBalance);
    if (name == "ktr-density") return std::to_string(c.density);
    if (name == "ktr-contrast") return std::to_string(c.contrast);
    // Clamped so that the default shown lies within the advertised range: a stored 0 is shown as
    // 1.
    if (name == "ktr-gamma") return std::to_string(std::clamp(c.gammaSelect, kGammaFirst, kGammaLast));
    if (name == "ktr-sharpness") return kSharpness[std::clamp(c.sharpness, 0, 3)];
    if (name == "ktr-vivid") return flag(c.vivid == 1);
    if (name == "ktr-halftoning") return c.halftoneMethod == kDitherMethod ? "dither" : "diffusion";
    if (name == "ktr-cut") return CutOf(dm);
    if (name == "ktr-cut-count")
        return std::to_string(std::clamp(static_cast<std::int32_t>(dm.cutInterval), kCountLow, kCountHigh));
    return {};
}

// Accepts a text only if strtol consumed it to the end, so "12x" and the empty text fail. The
// limit of one million also rejects the extreme values strtol returns on overflow, and makes the
// narrowing cast lossless. On failure `out` is left as it was.
bool ParseInt(const std::string& text, std::int32_t& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < -1000000 || value > 1000000) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// Checks the value before adding anything, so on failure `words` is unchanged and `error` holds
// the reason. On success the new words are appended after those already present.
bool VendorWords(const Vendor& v, const std::string& value, std::vector<std::string>& words, std::string& error) {
    const std::string name = v.name;
    const std::string key = name.substr(4); // the settings key after "ktr-"
    switch (v.syntax) {
    case Syntax::Boolean: {
        if (value != "true" && value != "false") {
            error = name + " is true or false";
            return false;
        }
        const std::string on = value == "true" ? "on" : "off";
        // Any Boolean setting other than grayscale is written as "vivid=", so a third one in the
        // table would need its own key here.
        words.push_back((name == "ktr-grayscale" ? "grayscale=" : "vivid=") + on);
        return true;
    }
    case Syntax::Range: {
        std::int32_t number = 0;
        // ParseInt has to run first: the comparisons with the limits use the number it stores.
        if (!ParseInt(value, number) || number < v.low || number > v.high) {
            error = name + " must be from " + std::to_string(v.low) + " to " + std::to_string(v.high);
            return false;
        }
        // The balance rows are named by their inks on the adjustment dialog.
        const auto dash = key.find("-balance");
        // For "ktr-cyan-balance" with -5 the key is "cyan-balance", the dash is found at 4, and
        // the word becomes "cyan=-5". A key without that ending is kept whole, as in
        // "cut-count=3".
        words.push_back((dash != std::string::npos ? key.substr(0, dash) : key) + "=" + std::to_string(number));
        return true;
    }
    // Keywords are handled below the switch, where the name and then the value choose the words.
    case Syntax::Keyword: break;
    }
    const auto it = std::find_if(v.keywords.begin(), v.keywords.end(), [&](const char* k) { return value == k; });
    if (it == v.keywords.end()) {
        error = name + " is one of";
        for (const char* k : v.keywords) error += std::string(" ") + k;
        return false;
    }
    // The position in the table doubles as the setting's number: "tone-3" is 3 and gives "tone=3",
    // while "medium" sharpness is 2 and gives "sharpness=3", as that list counts from 1.
    const std::size_t index = static_cast<std::size_t>(it - v.keywords.begin());
    if (name == "ktr-tone") {
        words.push_back(index == 0 ? "tone=black" : "tone=" + std::to_string(index));
    } else if (name == "ktr-sharpness") {
        // An item of the adjustment dialog's list, by its number from 1.
        words.push_back("sharpness=" + std::to_string(index + 1));
    } else if (name == "ktr-halftoning") {
        words.push_back("halftoning=" + value);
    } else if (value == "off") {
        // From here on the setting is ktr-cut, the last Keyword entry left. Sharpness has an "off"
        // too, so its branch must stay ahead of this one.
        words.push_back("cut=off");
    } else if (value == "end") {
        // CutOf tells "end" from the later choices by the during flag, so the word for it is given
        // explicitly instead of leaving the flag as the device mode had it.
        words.insert(words.end(), {"cut=on", "cut-after=on", "cut-during=off"});
    } else if (value == "every-page") {
        words.insert(words.end(), {"cut=on", "cut-during=on", "cut-timing=page", "cut-within-page=off"});
    } else {
        // The number of labels is not part of this choice. It comes from ktr-cut-count, which
        // SortChanges puts after ktr-cut.
        words.insert(words.end(), {"cut=on", "cut-during=on", "cut-timing=labels"});
    }
    return true;
}

// A function-local static is initialised once even when several threads arrive together, so the
// first two edits cannot end up with different mutexes.
std::mutex& EditMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

// The vector is the caller's own, but its pointers lead to string literals in the table and stay
// valid for the life of the program.
std::vector<const char*> VendorNames() {
    std::vector<const char*> names;
    for (const auto& v : Vendors()) names.push_back(v.name);
    return names;
}

bool IsVendorAttribute(const std::string& name) { return FindVendor(name) != nullptr; }

// Each setting adds a pair. For ktr-density that is "ktr-density-supported" with the range -50 to
// 50 and "ktr-density-default" with the current number.
void AddVendorAttributes(ipp_t* attrs, const DevMode& dm) {
    for (const auto& v : Vendors()) {
        const std::string supported = std::string(v.name) + "-supported";
        const std::string def = std::string(v.name) + "-default";
        const std::string value = VendorValue(v.name, dm);
        switch (v.syntax) {
        case Syntax::Boolean:
            ippAddBoolean(attrs, IPP_TAG_PRINTER, supported.c_str(), 1);
            ippAddBoolean(attrs, IPP_TAG_PRINTER, def.c_str(), value == "true");
            break;
        case Syntax::Range:
            ippAddRange(attrs, IPP_TAG_PRINTER, supported.c_str(), v.low, v.high);
            // The conversion relies on VendorValue returning a number for every Range entry of the
            // table.
            ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, def.c_str(), std::stoi(value));
            break;
        case Syntax::Keyword:
            ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, supported.c_str(),
                          static_cast<int>(v.keywords.size()), nullptr, v.keywords.data());
            ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, def.c_str(), nullptr, value.c_str());
            break;
        }
    }
}

// The media and media-type entries, with their ready forms, are present only when the catalog
// knows the number in the device mode. All other keys are set on every call, and ApplyDefaults
// counts on that when it reads them with at().
Defaults DefaultsOf(const DevMode& dm, const PrinterCatalog& catalog) {
    Defaults out;
    for (const auto& v : Vendors()) out[v.name] = VendorValue(v.name, dm);
    // The loaded paper is the device mode's paper too.
    if (const CatalogPaper* paper = catalog.PaperByNumber(dm.currentPaper.paperNumber))
        out["media"] = out["ready-media"] = paper->pwgName;
    if (const CatalogMedia* media = catalog.MediaByNumber(dm.mediaNumber))
        out["media-type"] = out["ready-media-type"] = media->keyword;
    const ColourBlock& c = dm.colourBlock;
    // Grayscale alone is not monochrome here: with monochrome 1 and tone 3 the mode stays "color",
    // and with tone 255 it becomes "monochrome". A plane count of 1 decides it regardless of both.
    out["print-color-mode"] =
        c.planeCount == 1 || (c.monochrome == 1 && c.toneSelect == kBlackOnlyTone) ? "monochrome" : "color";
    // Quality and resolution are derived from this one test, so they cannot contradict each other:
    // 1200 gives "high" and "1200", 600 gives "normal" and "600".
    const bool fine = dm.dmYResolution >= kFine;
    out["print-quality"] = fine ? "high" : "normal";
    out["printer-resolution"] = std::to_string(fine ? kFine : kNormal);
    out["orientation-requested"] = dm.dmOrientation == kLandscape ? "landscape" : "portrait";
    out["label-mode"] = dm.cutControl != 0 ? "cutter" : "tear-off";
    return out;
}

pappl_media_tracking_t PapplTracking(Tracking tracking) {
    switch (tracking) {
    case Tracking::Continuous: return PAPPL_MEDIA_TRACKING_CONTINUOUS;
    case Tracking::Mark: return PAPPL_MEDIA_TRACKING_MARK;
    case Tracking::Gap: break;
    }
    // Gap leaves the switch and ends here, as does any value that is not one of the enumerators.
    return PAPPL_MEDIA_TRACKING_GAP;
}

namespace {

// The printer's paper a media col names: by its name, else (a size typed
// on PAPPL's own Media page, which names it by its dimensions) the paper
// of that size, of the col's tracking where several have it.
const CatalogPaper* PaperOfCol(const PrinterCatalog& catalog, const pappl_media_col_t& col) {
    // A known name settles it, even if the dimensions in the collection differ from that paper's.
    if (const CatalogPaper* named = catalog.PaperByName(col.size_name)) return named;
    // An unset collection has zero dimensions and must not be matched by size.
    if (col.size_width <= 0 || col.size_length <= 0) return nullptr;
    const CatalogPaper* sized = nullptr;
    for (const auto& paper : catalog.papers) {
        if (paper.width != col.size_width || paper.length != col.size_length) continue;
        // An exact match of size and tracking ends the search. Otherwise the first paper of that
        // size is kept as a fallback: with a gap and a mark paper of equal size, a collection
        // asking for mark gets the second, and one whose tracking fits neither gets the first.
        if (PapplTracking(TrackingOf(paper.record)) == col.tracking) return &paper;
        if (sized == nullptr) sized = &paper;
    }
    return sized;
}

} // namespace

// Uses the keys and spellings of DefaultsOf, so that the two maps can be compared entry by entry.
// An entry is left out where PAPPL holds no type, or a paper the catalog cannot identify.
Defaults PapplDefaults(pappl_printer_t* printer, const PrinterCatalog& catalog) {
    Defaults out;
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    if (catalog.PaperByName(data.media_default.size_name) != nullptr) out["media"] = data.media_default.size_name;
    if (data.media_default.type[0] != '\0') out["media-type"] = data.media_default.type;
    // The loaded paper is looked up by size as well as by name, and what is reported is the
    // catalog's name for it, not the text PAPPL holds.
    if (const CatalogPaper* ready = PaperOfCol(catalog, data.media_ready[0])) out["ready-media"] = ready->pwgName;
    if (data.media_ready[0].type[0] != '\0') out["ready-media-type"] = data.media_ready[0].type;
    out["print-color-mode"] =
        data.color_default == PAPPL_COLOR_MODE_MONOCHROME || data.color_default == PAPPL_COLOR_MODE_BI_LEVEL
            ? "monochrome"
            : "color";
    out["print-quality"] = data.quality_default == IPP_QUALITY_HIGH ? "high" : "normal";
    out["printer-resolution"] = std::to_string(data.x_default >= kFine ? kFine : kNormal);
    out["orientation-requested"] = data.orient_default == IPP_ORIENT_LANDSCAPE ? "landscape" : "portrait";
    out["label-mode"] = (data.mode_configured & (PAPPL_LABEL_MODE_CUTTER | PAPPL_LABEL_MODE_CUTTER_DELAYED)) != 0
                            ? "cutter"
                            : "tear-off";
    // These attributes belong to the caller, hence the ippDelete after the loop. The values are
    // copied into strings before that.
    ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
    for (const auto& v : Vendors()) {
        const std::string def = std::string(v.name) + "-default";
        if (ipp_attribute_t* attr = ippFindAttribute(attrs, def.c_str(), IPP_TAG_ZERO)) {
            char value[256];
            // Renders integers, booleans and keywords alike as text, which gives the spellings
            // VendorValue uses, such as "-5" or "true".
            ippAttributeString(attr, value, sizeof value);
            out[v.name] = value;
        }
    }
    ippDelete(attrs);
    return out;
}

// Reduces an attribute to a name WordsFor understands. The names without the "-default" ending are
// tested first, since the suffix check further down would turn them away. An attribute without a
// name, or with a number of values other than one, is refused.
bool RequestDefault(ipp_attribute_t* attr, std::string& name, std::string& value) {
    const char* raw = ippGetName(attr);
    if (raw == nullptr || ippGetCount(attr) != 1) return false;
    const std::string attribute = raw;
    char text[256];
    // The paper loaded (one roll).
    if (attribute == "media-ready" && ippGetString(attr, 0, nullptr) != nullptr) {
        name = "ready-media";
        value = ippGetString(attr, 0, nullptr);
        return true;
    }
    if (attribute == "media-col-ready") {
        ipp_attribute_t* size = ippFindAttribute(ippGetCollection(attr, 0), "media-size-name", IPP_TAG_ZERO);
        if (size == nullptr || ippGetString(size, 0, nullptr) == nullptr) return false;
        name = "ready-media";
        value = ippGetString(size, 0, nullptr);
        return true;
    }
    if (attribute == "label-mode-configured") {
        name = "label-mode";
        const char* mode = ippGetString(attr, 0, nullptr);
        // Comparing six characters lets "cutter-delayed" count as a cutter too, just as
        // PapplDefaults treats both cutter modes alike. A missing text reads as "tear-off".
        value = mode != nullptr && std::strncmp(mode, "cutter", 6) == 0 ? "cutter" : "tear-off";
        return true;
    }
    const std::string suffix = "-default";
    // The length test comes first because the subtraction is unsigned and would wrap for a short
    // name. It also rejects a bare "-default", which would leave an empty base. compare returns
    // nonzero when the ending differs.
    if (attribute.size() <= suffix.size() || attribute.compare(attribute.size() - suffix.size(), suffix.size(), suffix))
        return false;
    const std::string base = attribute.substr(0, attribute.size() - suffix.size());
    if (FindVendor(base) != nullptr) {
        ippAttributeString(attr, text, sizeof text);
        name = base;
        value = text;
        return true;
    }
    if (base == "media" || base == "print-color-mode") {
        const char* keyword = ippGetString(attr, 0, nullptr);
        if (keyword == nullptr) return false;
        name = base;
        // IPP's "bi-level" is folded into "monochrome", the one black-only mode among the
        // defaults. Other keywords pass through, and WordsFor treats them as colour.
        value = base == "print-color-mode" && std::strcmp(keyword, "bi-level") == 0 ? "monochrome" : keyword;
        return true;
    }
    if (base == "media-col") {
        ipp_t* col = ippGetCollection(attr, 0);
        ipp_attribute_t* size = ippFindAttribute(col, "media-size-name", IPP_TAG_ZERO);
        ipp_attribute_t* type = ippFindAttribute(col, "media-type", IPP_TAG_ZERO);
        if (size != nullptr && ippGetString(size, 0, nullptr) != nullptr) {
            name = "media";
            value = ippGetString(size, 0, nullptr);
            return true;
        }
        if (type != nullptr && ippGetString(type, 0, nullptr) != nullptr) {
            name = "media-type";
            value = ippGetString(type, 0, nullptr);
            return true;
        }
        return false;
    }
    if (base == "print-quality") {
        name = base;
        value = ippGetInteger(attr, 0) == IPP_QUALITY_HIGH ? "high" : "normal";
        return true;
    }
    if (base == "printer-resolution") {
        int y = 0;
        ipp_res_t units{};
        name = base;
        // The call returns the cross-feed resolution and stores the feed one in `y`. The returned
        // value is brought to one of two steps: 1200 and above gives "1200", anything less "600".
        value = std::to_string(ippGetResolution(attr, 0, &y, &units) >= kFine ? kFine : kNormal);
        return true;
    }
    if (base == "orientation-requested") {
        const int orientation = ippGetInteger(attr, 0);
        name = base;
        // The device mode is read as either portrait or landscape, so both landscape directions
        // become one and every other value is portrait.
        value = orientation == IPP_ORIENT_LANDSCAPE || orientation == IPP_ORIENT_REVERSE_LANDSCAPE ? "landscape"
                                                                                                   : "portrait";
        return true;
    }
    return false;
}

bool WordsFor(const std::string& name, const std::string& value, const DevMode& dm, const PrinterCatalog& catalog,
              std::vector<std::string>& words, std::string& error) {
    const Defaults now = DefaultsOf(dm, catalog);
    // Success with no words added means there is nothing to change. This comes before any check of
    // the value, so what DefaultsOf reports can be sent back as it is.
    if (const auto it = now.find(name); it != now.end() && it->second == value) return true;
    if (const Vendor* v = FindVendor(name)) return VendorWords(*v, value, words, error);
    // Loading a paper chooses it, as the default does.
    if (name == "ready-media") return WordsFor("media", value, dm, catalog, words, error);
    // The second call uses a name that is not redirected again, so the recursion goes one level
    // deep.
    if (name == "ready-media-type") return WordsFor("media-type", value, dm, catalog, words, error);
    if (name == "media") {
        const CatalogPaper* paper = catalog.PaperByName(value);
        if (paper == nullptr) {
            error = "media '" + value + "' is not a paper of this printer";
            return false;
        }
        // The settings word takes the paper's number, so the IPP name is resolved through the
        // catalog first.
        words.push_back("paper=" + std::to_string(paper->record.paperNumber));
    } else if (name == "media-type") {
        const CatalogMedia* media = catalog.MediaByKeyword(value);
        if (media == nullptr) {
            error = "media-type '" + value + "' is not a media type of this printer";
            return false;
        }
        words.push_back("media=" + std::to_string(media->number));
    } else if (name == "print-color-mode") {
        // Monochrome is the colour page's black-only tone.
        if (value == "monochrome") {
            // DefaultsOf reports "monochrome" for black-only grayscale, so both words are needed,
            // with grayscale first and then its tone. Going back to colour just turns grayscale
            // off and gives no word for the tone.
            words.insert(words.end(), {"grayscale=on", "tone=black"});
        } else {
            words.push_back("grayscale=off");
        }
    } else if (name == "print-quality") {
        // The same settings key serves printer-resolution below. SortChanges puts that one after
        // print-quality, so when both are given its word comes last.
        words.push_back(value == "high" ? "resolution=1200" : "resolution=600");
    } else if (name == "printer-resolution") {
        words.push_back("resolution=" + value);
    } else if (name == "orientation-requested") {
        words.push_back("orientation=" + value);
    } else if (name == "label-mode") {
        // Switches the cutter without saying where to cut. Where ktr-cut is given as well, it is
        // sorted later and supplies the position.
        words.push_back(value == "cutter" ? "cut=on" : "cut=off");
    } else {
        error = "'" + name + "' is not a setting of this printer";
        return false;
    }
    return true;
}

void SortChanges(std::vector<SettingChange>& changes) {
    static const char* const kStandard[] = {"media",
                                            "media-type",
                                            "ready-media",
                                            "ready-media-type",
                                            "label-mode",
                                            "print-color-mode",
                                            "print-quality",
                                            "printer-resolution",
                                            "orientation-requested"};
    // Takes its name by value because it rewrites it. "media-col-default" loses its suffix,
    // becomes "media" and ranks 0, so request names and plain names sort alike.
    const auto rank = [](std::string name) {
        // A request's attribute names: xxx-default, media-col-default,
        // label-mode-configured.
        const std::string suffix = "-default";
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.resize(name.size() - suffix.size());
        if (name == "media-col") name = "media";
        if (name == "media-ready" || name == "media-col-ready") name = "ready-media";
        if (name == "label-mode-configured") name = "label-mode";
        // The count runs on from one list into the next: the nine standard names take 0 to 8,
        // ktr-grayscale 9, ktr-tone 10, and so on to ktr-cut-count at 22. An unknown name gets 23
        // and goes last.
        std::size_t r = 0;
        for (const char* s : kStandard) {
            if (name == s) return r;
            ++r;
        }
        for (const auto& v : Vendors()) {
            if (name == v.name) return r;
            ++r;
        }
        return r;
    };
    // Stable, because different attributes can share a rank, such as media-default and
    // media-col-default. These keep the order in which they were given.
    std::stable_sort(changes.begin(), changes.end(), [&](const SettingChange& a, const SettingChange& b) {
        return rank(a.attribute) < rank(b.attribute);
    });
}

bool EditSettings(const std::string& printerName, port::PrinterHandle printer,
                  const std::vector<SettingChange>& changes, DevMode& dm, std::string& error, std::string& refused) {
    std::vector<std::string> words;
    // Runs parallel to `words`: entry i is the index of the change that word i came from. It is
    // what leads from a refused word back to its attribute.
    std::vector<std::size_t> owner;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        for (const auto& word : changes[i].words) {
            words.push_back(word);
            owner.push_back(i);
        }
    }
    // Returns before the lock is taken or the model opened, so a request that changes nothing does
    // not wait for another edit.
    if (words.empty()) return true;
    std::lock_guard lock(EditMutex());
    ModelHandle model;
    if (!model.ok()) {
        error = "the model's device information cannot be had";
        return false;
    }
    std::vector<std::string> notes;
    // Starts one past the last word, meaning that no single word is to blame. If the edit leaves
    // it there, the whole request counts as refused.
    std::size_t failed = words.size();
    // The edit works on a copy, so after a refusal the caller's device mode is still what it was.
    DevMode edited = dm;
    if (tool::EditDeviceMode(FromUtf8(printerName), printer, model.get(), words, edited, notes, error, &failed) ==
        tool::EditOutcome::Done) {
        dm = edited;
        return true;
    }
    // Refused as a whole: every attribute given is named.
    if (failed < owner.size()) {
        // With one change giving "grayscale=on" and "tone=black" and a second giving "cut=off",
        // owner is 0, 0, 1. A failure at word 2 therefore names the second change.
        refused = changes[owner[failed]].attribute;
    } else {
        // Appends to `refused`, so the caller should pass it in empty. The names are joined with
        // commas.
        for (const auto& c : changes) refused += (refused.empty() ? "" : ", ") + c.attribute;
    }
    return false;
}

void ApplyDefaults(pappl_printer_t* printer, const DevMode& dm, const PrinterCatalog& catalog) {
    pappl_pr_driver_data_t data;
    // Starts from what PAPPL holds now, so the fields not assigned below keep their values when
    // the whole structure is handed back.
    papplPrinterGetDriverData(printer, &data);
    const Defaults defaults = DefaultsOf(dm, catalog);
    if (const CatalogPaper* paper = catalog.PaperByNumber(dm.currentPaper.paperNumber)) {
        const auto type = defaults.find("media-type");
        // With a paper the catalog does not know, this is skipped and PAPPL's previous default
        // media stays. An unknown media type leaves the type text empty.
        FillMediaCol(*paper, type != defaults.end() ? type->second : std::string(), data.media_default);
    }
    data.color_default =
        defaults.at("print-color-mode") == "monochrome" ? PAPPL_COLOR_MODE_MONOCHROME : PAPPL_COLOR_MODE_COLOR;
    const bool fine = defaults.at("print-quality") == "high";
    data.quality_default = fine ? IPP_QUALITY_HIGH : IPP_QUALITY_NORMAL;
    data.x_default = data.y_default = fine ? kFine : kNormal;
    data.orient_default = dm.dmOrientation == kLandscape ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT;
    data.mode_configured = dm.cutControl != 0 ? PAPPL_LABEL_MODE_CUTTER : PAPPL_LABEL_MODE_TEAR_OFF;
    int count = 0;
    cups_option_t* vendor = nullptr;
    // cupsAddOption may move the array and returns its new length, so both the pointer and the
    // count have to be carried from one call to the next.
    for (const auto& v : Vendors()) count = cupsAddOption(v.name, defaults.at(v.name).c_str(), count, &vendor);
    if (!papplPrinterSetDriverDefaults(printer, &data, count, vendor)) {
        // A failure is logged and not returned: the ready media below is set all the same.
        papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "The stored defaults could not all be shown.");
    }
    cupsFreeOptions(count, vendor);
    // The device mode has one paper, so the default is also the loaded one. The copy has to follow
    // FillMediaCol, or the previous paper would be reported as ready.
    data.media_ready[0] = data.media_default;
    papplPrinterSetReadyMedia(printer, 1, data.media_ready);
}

void FillMediaCol(const CatalogPaper& paper, const std::string& type, pappl_media_col_t& col) {
    // Clears what the collection held before, so the fields not filled below are zero and nothing
    // of the previous paper remains.
    std::memset(&col, 0, sizeof col);
    // snprintf cuts a text that is too long for its field and still terminates it, here and for
    // the two below.
    std::snprintf(col.size_name, sizeof col.size_name, "%s", paper.pwgName.c_str());
    std::snprintf(col.source, sizeof col.source, "%s", kMediaSource);
    std::snprintf(col.type, sizeof col.type, "%s", type.c_str());
    col.size_width = paper.width;
    col.size_length = paper.length;
    col.top_margin = paper.top;
    col.bottom_margin = paper.bottom;
    col.left_margin = paper.left;
    col.right_margin = paper.right;
    // PaperOfCol compares this field with the same conversion, which tells apart papers of equal
    // size.
    col.tracking = PapplTracking(TrackingOf(paper.record));
}

} // namespace ktr::server

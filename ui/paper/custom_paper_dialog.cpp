/*
 * Runs the custom paper dialog of a separately loaded library and lends it a copy of the printer's
 * paper list. While the dialog is shown, the library calls back to check, store or delete a paper.
 * Each such callback finds the current run, copies the shared records into the rules' list,
 * applies the rules and copies the list back. The run is registered only around the show call, and
 * the records' storage must not move while the library holds a pointer to it.
 */
#include "ui/paper/custom_paper_dialog.h"

#include <algorithm>
#include <vector>

#include "outside/cp/zrt45cp.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "ui/core/administered_printer.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/page_services.h"
#include "ui/core/printer_settings.h"
#include "ui/paper/custom_size_record.h"
#include "ui/paper/paper_value_check.h"
#include "ui/paper/user_papers.h"

namespace ktr {

namespace {

using namespace custom_paper;

// The rules' questions as message boxes over the custom paper dialog.
class DialogQuestions : public PaperQuestions {
public:
    explicit DialogQuestions(port::Dialog* owner) : owner_(owner) {}
    // The OK button is added here, so callers pass only the remaining style bits, such as an icon.
    void Tell(std::u16string_view text, std::uint32_t style) override {
        port::ShowMessageBox(owner_, text, paper_check::kCaption, port::kStyleOk | style);
    }
    // Only Yes counts as agreement; any other answer is a no.
    bool Ask(std::u16string_view text) override {
        return port::ShowMessageBox(owner_, text, paper_check::kCaption, port::kStyleYesNo | port::kStyleWarning) ==
               port::kChoseYes;
    }
    bool AskMessage(std::uint32_t id, std::u16string_view insert) override {
        return ShowDriverMessage(owner_, id, insert) == port::kChoseYes;
    }
    void TellMessage(std::uint32_t id) override { ShowDriverMessage(owner_, id); }

private:
    port::Dialog* owner_;
};

// One dialog run: the state record the dialog sees, with the list it points
// at, and the list as the rules keep it. The dialog is modal on the sheet's
// thread, so the callbacks find their run in a thread-local slot.
struct CustomPaperRun {
    ccpd::DialogState state{};
    std::vector<PaperRecord> room;
    PaperListState list;
    PropertySheetContext* ctx = nullptr;
    const AdministeredPrinter* printer = nullptr; // the papers are stored through it

    // Copies the rules' list out to the dialog. All slots are cleared first, so a deleted paper
    // leaves no old record behind: with 5 papers and 12 slots, slots 5 to 11 hold zeros.
    void ToState() {
        const std::size_t n = std::min(list.papers.size(), room.size());
        std::fill(room.begin(), room.end(), PaperRecord{});
        std::copy_n(list.papers.begin(), n, room.begin());
        state.paperCount = static_cast<std::uint32_t>(n);
    }
    // Takes the list back from the dialog. The count may have been changed by the library, so it
    // is capped at the room's size to keep the read inside the storage.
    void FromState() {
        const std::size_t n = std::min<std::size_t>(state.paperCount, room.size());
        list.papers.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(n));
    }
};

thread_local CustomPaperRun* activeRun = nullptr;

// Accepts only the state record of the run now being shown. Any other pointer, or a call made
// while no dialog is up, gives null and the callbacks refuse.
CustomPaperRun* RunOf(const ccpd::DialogState* state) {
    return activeRun && state == &activeRun->state ? activeRun : nullptr;
}

// Both conversions fill the fields by position, so their order must follow the declarations of the
// two structures.
PaperFields FieldsOfTyped(const ccpd::TypedPaperValues& t) {
    return {t.width, t.length, t.top, t.bottom, t.left, t.right, t.gap, t.leftGap, t.rightGap};
}

ccpd::TypedPaperValues TypedOfFields(const PaperFields& f) {
    return {f.width, f.length, f.top, f.bottom, f.left, f.right, f.gap, f.leftGap, f.rightGap};
}

// Checks the typed values and stores the paper by the shared rules. The typed values and the list
// are copied back whatever the result, so a change made by the rules reaches the dialog even when
// the paper is refused.
std::uint32_t CheckAndStoreCallback(PaperRecord* paper, ccpd::TypedPaperValues* typed, ccpd::DialogState* state,
                                    std::uint32_t skipConfirmation, void* dialog, std::uint32_t nameControl) {
    CustomPaperRun* run = RunOf(state);
    if (!run || !paper || !typed) return user_papers::kRefused;
    auto* window = static_cast<port::Dialog*>(dialog);
    run->FromState();
    // The unit is taken from the state on every call, because it may have changed since the dialog
    // opened.
    run->list.inch = state->unitsInch != 0;
    PaperFields fields = FieldsOfTyped(*typed);
    DialogQuestions questions(window);
    // Without a window the name counts as editable.
    const bool nameEditable = !window || window->IsEnabled(nameControl);
    const std::uint32_t result = CheckAndStorePaper(*paper, fields, run->list, skipConfirmation != 0, nameEditable,
                                                    questions, run->printer->settings());
    *typed = TypedOfFields(fields);
    run->ToState();
    return result;
}

std::uint32_t DeleteCallback(void* dialog, const PaperRecord* paper, ccpd::DialogState* state) {
    CustomPaperRun* run = RunOf(state);
    if (!run || !paper) return user_papers::kRefused;
    run->FromState();
    DevMode defaults{};
    // The defaults are needed before anything is deleted. If they cannot be built, the shared
    // records stay untouched.
    if (!BuildDefaultDevMode(run->ctx->model, run->ctx->printer, defaults)) return user_papers::kDeleteRefused;
    DialogQuestions questions(static_cast<port::Dialog*>(dialog));
    const std::uint32_t result =
        DeletePaper(*paper, run->list, run->ctx->working, defaults, questions, run->printer->settings());
    run->ToState();
    return result;
}

std::uint32_t NothingCallback() { return 0; }

// The library and its four functions, freed when done.
struct CustomPaperLibrary {
    port::LibraryHandle library = nullptr;
    ccpd::OpenFunction open = nullptr;
    ccpd::SetPaperTypeInfoFunction setTypes = nullptr;
    ccpd::DisplayFunction show = nullptr;
    ccpd::CloseFunction close = nullptr;

    explicit CustomPaperLibrary(const std::u16string& directory) : library(port::LoadLibraryFrom(directory, kLibrary)) {
        if (!library) return;
        open = reinterpret_cast<decltype(open)>(port::FindEntryPoint(library, "OpenCCPD"));
        setTypes = reinterpret_cast<decltype(setTypes)>(port::FindEntryPoint(library, "SetCCPDPaperTypeInfo"));
        show = reinterpret_cast<decltype(show)>(port::FindEntryPoint(library, "DispCCPD"));
        close = reinterpret_cast<decltype(close)>(port::FindEntryPoint(library, "CloseCCPD"));
    }
    ~CustomPaperLibrary() {
        if (library) port::FreeLibrary(library);
    }
    CustomPaperLibrary(const CustomPaperLibrary&) = delete;
    CustomPaperLibrary& operator=(const CustomPaperLibrary&) = delete;
    // Also covers a library that failed to load, because all four pointers are then still null.
    bool Complete() const { return open && setTypes && show && close; }
};

} // namespace

CustomPaperOutcome RunCustomPaperDialog(port::Dialog* page, PropertySheetContext& ctx, bool applicationMode) {
    CustomPaperOutcome outcome;
    // Declared before the printer and the run, so the library is unloaded after both are gone.
    const CustomPaperLibrary cp(ctx.driverDirectory);
    if (!cp.Complete()) return outcome;

    const AdministeredPrinter printer(ctx.printerName);
    if (!printer) return outcome;
    const PrinterSettings settings = printer.settings();
    const bool smallMargin = SpecialSettingsAllowed(settings);
    const PaperTypeInfo types = BuildPaperTypeInfo(smallMargin);
    CustomPaperRun run;
    run.ctx = &ctx;
    run.printer = &printer;
    if (!ReadPaperListState(settings, smallMargin, run.list)) return outcome;
    const DevMode& dm = ctx.working;
    run.list.preferences = !applicationMode;
    run.list.inch = dm.inchUnits != 0;

    // The record handed to OpenCCPD: the printer's record of the settings'
    // paper, zeros when there is none.
    PaperRecord opened{};
    // Paper number 0 matches nothing and leaves the zero record. This search comes before the
    // substitution below, so the record handed over is the printer's own even when the process
    // holds a custom size.
    for (const auto& p : run.list.papers) {
        if (dm.currentPaper.paperNumber != 0 && p.paperNumber == dm.currentPaper.paperNumber) {
            opened = p;
            break;
        }
    }
    // In application mode the process's custom size takes the place of the printer's user-defined
    // entry in the list. The displaced record is kept, and the flag tells the rules that the entry
    // shown is not the stored one.
    if (applicationMode && HoldsCustomSize(ProcessCustomSize())) {
        for (auto& p : run.list.papers) {
            if (p.paperNumber != kUserDefinedPaper) continue;
            run.list.storedCustomSize = p;
            run.list.substituted = true;
            p = ProcessCustomSize();
        }
    }

    // Room for the longer of the present list and the full allowance, plus one slot. With 12
    // papers, 10 presets and 20 user papers allowed, that is max(12, 30) + 1 = 31.
    const std::size_t capacity =
        std::max<std::size_t>(run.list.papers.size(), std::size_t{run.list.presetCount} + run.list.userMax) + 1;
    run.room.resize(capacity);
    // Must follow the resize: ToState copies no more than the room holds, which would be nothing
    // before it.
    run.ToState();
    run.state.pageWindow = page;
    run.state.papers = run.room.data();
    run.state.presetCount = run.list.presetCount;
    run.state.userMax = run.list.userMax;
    run.state.currentPaper = dm.currentPaper.paperNumber;
    run.state.current = dm.currentPaper;
    run.state.preferences = applicationMode ? 0 : 1;
    run.state.unitsInch = dm.inchUnits != 0 ? 1 : 0;
    run.state.smallMargin = smallMargin ? 1 : 0;

    ccpd::CallbackRecord callbacks{};
    callbacks.checkAndStore = &CheckAndStoreCallback;
    callbacks.deletePaper = &DeleteCallback;
    callbacks.nothing = &NothingCallback;
    callbacks.helpTopic = kHelpTopic;

    const std::uintptr_t handle = cp.open(page, ctx.printer, &opened, &callbacks);
    if (handle == 0) return outcome;
    // From here on the handle is open, so each way out has to close it.
    if (cp.setTypes(handle, kPaperClasses, ccpd::kAllFeatures, &types) == 0) {
        cp.close(handle);
        return outcome;
    }
    // The previous run is put back afterwards, so a dialog started from within another one on this
    // thread does not cut off the outer one's callbacks.
    CustomPaperRun* outer = activeRun;
    activeRun = &run;
    outcome.confirmed = cp.show(handle, &run.state, 0) != 0;
    activeRun = outer;
    cp.close(handle);
    // Set after a cancelled dialog too. Callers must look at `confirmed` before they use the
    // paper.
    outcome.ran = true;
    outcome.paper = run.state.current;
    outcome.unitsInch = run.state.unitsInch;
    return outcome;
}

} // namespace ktr

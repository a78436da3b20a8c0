// Stored forms in the command stream: registering a job into a form file
// (kind 1) instead of spooling it. The form file's layout is shared with
// the readers in gd/stream/form_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>

#include "gd/form_overlay.h"
#include "ui/core/records.h"

namespace ktr::gd {

struct CommandContext;

enum class FormKind : std::uint8_t {
    None,
    Register, // kind 1: the job goes into the form file
    Overlay,  // kinds 2 and 3: the job prints over a stored form
};

// The stored-form state of a command context, from the job start to the
// job end.
struct FormState {
    FormKind kind = FormKind::None;
    std::ofstream file;                    // registration: the form file being written
    std::uint16_t nextPage = 0;            // stored page number of the next page set-up
    bool bandByBand = false;               // kinds 1 and 2: blank bands are fed one by one
    std::unique_ptr<OverlayState> overlay; // kinds 2 and 3, from the job start to the job end

    FormState() = default;
    FormState(const FormState&) = delete;
    FormState& operator=(const FormState&) = delete;
    ~FormState();
    // Closes the form file; false when the close fails.
    bool CloseFile();
};

// The form kind the device mode asks for.
FormKind RequestedFormKind(const DevMode& devMode);

// Job start of a registration: checks the stored-form settings, creates the
// form file and writes its head. False when the settings are refused or
// the file cannot be created or written.
bool BeginRegistration(CommandContext& context);
// True while the job goes into a form file instead of the spooler; also
// after a failed write has closed the file, so that nothing of the job
// reaches the spooler then and every later write fails.
inline bool Registering(const FormState& form) { return form.kind == FormKind::Register; }
// Writes bytes to the form file; a failed write closes it.
bool WriteFormBytes(FormState& form, std::span<const std::uint8_t> bytes);

// Registration: adds a plane-band's dots to the per-record counter block.
void CountFormDots(CommandContext& context, const std::uint8_t* planeBand, std::size_t lines,
                   std::uint32_t startColumn);
// Registration: the counter block after a raster record; clears it.
bool WriteFormCounters(CommandContext& context);

// Registration: patches the stored page number into a page set-up command
// and advances the count.
void PatchStoredPage(CommandContext& context, std::uint8_t* pageSetup);

// Blank bands of a form job are fed band by band, so that a stored stream
// keeps the band structure its records are matched by.
inline bool FeedsBandByBand(const FormState& form) { return form.kind != FormKind::None && form.bandByBand; }

// Job end of a registration: closes the form file.
bool EndRegistration(CommandContext& context);

} // namespace ktr::gd

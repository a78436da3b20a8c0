// The four exported entry points: opening a context on a device record or a
// device mode, dispatching channels, closing.
#include <cstring>
#include <new>

#include "gd/band_encoder.h"
#include "gd/colour_path.h"
#include "gd/command_context.h"
#include "gd/record_kind.h"
#include "gd/setting_jobs.h"
#include "gd/zrt45gd.h"
#include "outside/di/zrt45di.h"
#include "ui/core/printer_settings.h"

namespace ktr::gd {

namespace {

constexpr std::int32_t kFineResolution = 1200;

// Open installs these two in place of real handlers when the record is a bare device mode: the
// document and page channels report success, while a band reports failure.
std::int32_t Succeed(CommandContext&, std::intptr_t, std::intptr_t) { return 1; }
std::int32_t Fail(CommandContext&, std::intptr_t, std::intptr_t) { return 0; }

// Needs c.printer and c.devMode set already, so Open calls it only once the record has been
// classified.
void ReadStartUpSettings(CommandContext& c) {
    const PrinterSettings settings(c.printer);
    c.rasterSkip = settings.Dword(pd::APGD_BRASTERSKIPFLAG, 1);
    c.blockSkip = settings.Dword(pd::APGD_BBLOCKSKIPFLAG, 0);
    c.peakBlocks = settings.Dword(pd::APGD_DWPEAKDOTCNTBLOCKNUM, 40);
    // A block is at least one column at either resolution: a zero count
    // would divide by zero, a larger one sizes the band memory's peak
    // tables from a number no printer sends (0x10000000 asked for
    // gigabytes).
    if (c.peakBlocks == 0 || c.peakBlocks > kHeadColumns / 2) c.peakBlocks = 40;
    c.geometry.headColumns = kHeadColumns;
    // With the default 40 blocks a block is 5124 / 40 = 128 columns wide, or 64 at a resolution
    // other than 1200. The largest accepted count, 2562, gives 2 and 1, so the width never reaches
    // zero.
    c.peakBlockWidth = kHeadColumns / c.peakBlocks;
    if (c.devMode->dmYResolution != kFineResolution) c.peakBlockWidth /= 2;
}

// Returns null on any failure and frees the half-built context first. The record and the printer
// handle stay the caller's: the context keeps plain pointers to them, so both must outlive it.
CommandContext* Open(void* record, port::PrinterHandle printer) {
    if (record == nullptr || printer == nullptr) return nullptr;
    auto* c = new (std::nothrow) CommandContext;
    if (c == nullptr) return nullptr;
    c->formBlock.reset(new (std::nothrow) std::uint8_t[kFormBlockBytes]());
    if (!c->formBlock) {
        delete c;
        return nullptr;
    }
    c->printer = printer;
    const RecordKind kind = ClassifyRecord(record);
    if (kind == RecordKind::DevMode) {
        c->startDocument = Succeed;
        c->startPage = Succeed;
        c->band = Fail;
        c->endDocument = Succeed;
        c->devMode = static_cast<DevMode*>(record);
    } else if (kind == RecordKind::DeviceRecord) {
        c->startDocument = StartDocument;
        c->startPage = StartPage;
        c->band = EncodeBand;
        c->endDocument = EndDocument;
        c->device = static_cast<DeviceRecord*>(record);
        // Points into the device record, so both record kinds are read through c->devMode from
        // here on.
        c->devMode = &c->device->devMode;
    } else {
        delete c;
        return nullptr;
    }
    ReadStartUpSettings(*c);
    c->model = DifmMapper(difm::kMapperKind, c->devMode->dmDeviceName);
    // Zero means that no mapping was made, so the context can be deleted without a call to
    // DifmUnMapper.
    if (c->model == 0) {
        delete c;
        return nullptr;
    }
    return c;
}

// A channel whose handler is null counts as done and returns 1. Numbers outside the four cases go
// to RunJobChannel, which does not receive a and b.
std::int32_t Exec(CommandContext& c, std::uint32_t channel, std::intptr_t a, std::intptr_t b) {
    ChannelHandler handler = nullptr;
    switch (channel) {
    case kChannelStartDocument: handler = c.startDocument; break;
    case kChannelStartPage: handler = c.startPage; break;
    case kChannelBand: handler = c.band; break;
    case kChannelEndDocument: handler = c.endDocument; break;
    default: return RunJobChannel(c, channel);
    }
    return handler == nullptr ? 1 : handler(c, a, b);
}

// On 0 the context stays allocated, so the caller can close it again. It is deleted only after
// both the mapping and the colour engine are gone.
std::int32_t Close(CommandContext* c) {
    if (c->model != 0) {
        if (DifmUnMapper(difm::kMapperKind, c->model) == 0) return 0;
        // Cleared at once, so that a second call after a refused engine stop does not unmap the
        // same handle twice.
        c->model = 0;
    }
    if (!StopColourEngine(*c)) return 0;
    delete c; // band memory and form block go with it
    return 1;
}

} // namespace
} // namespace ktr::gd

using ktr::gd::CommandContext;

KTR_EXPORT void* OpenCommandTransform(void* record, ktr::port::PrinterHandle printer) {
    return ktr::Guarded<void*>(nullptr, [&]() -> void* { return ktr::gd::Open(record, printer); });
}

KTR_EXPORT std::int32_t ExecCommandTransform(void* context, std::uint32_t channel, std::intptr_t a, std::intptr_t b) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (context == nullptr) return 0;
        return ktr::gd::Exec(*static_cast<CommandContext*>(context), channel, a, b);
    });
}

KTR_EXPORT std::int32_t CloseCommandTransform(void* context) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (context == nullptr) return 0;
        return ktr::gd::Close(static_cast<CommandContext*>(context));
    });
}

KTR_EXPORT std::int32_t CloseCommandTransformPDEV(void* context, void* deviceRecord) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (context == nullptr || deviceRecord == nullptr) return 0;
        auto* c = static_cast<CommandContext*>(context);
        // Close works on the record handed in now, not on the one given at opening. Both pointers
        // are replaced together, because devMode must lie in the same record as device.
        c->device = static_cast<ktr::gd::DeviceRecord*>(deviceRecord);
        c->devMode = &c->device->devMode;
        return ktr::gd::Close(c);
    });
}

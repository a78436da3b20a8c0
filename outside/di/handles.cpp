#include "outside/di/handles.h"

#include <mutex>
#include <unordered_map>

#include "outside/di/model_identity.h"
#include "outside/di/zrt45di.h"

namespace ktr::difm {

namespace {

// The table of live handles. Values start high and never repeat within a
// process, so a stale value cannot name a later handle.
class HandleTable {
public:
    std::uint64_t Add(ModelHandle handle) {
        // Built before the lock is taken, so this allocation does not hold up other threads.
        auto object = std::make_shared<const ModelHandle>(std::move(handle));
        std::lock_guard lock(mutex_);
        const std::uint64_t value = next_++;
        live_.emplace(value, std::move(object));
        return value;
    }
    bool Remove(std::uint64_t value) {
        std::lock_guard lock(mutex_);
        return live_.erase(value) == 1;
    }
    // The caller gets shared ownership, so a model found here stays valid even if another thread
    // removes its handle meanwhile.
    std::shared_ptr<const ModelHandle> Find(std::uint64_t value) {
        std::lock_guard lock(mutex_);
        auto it = live_.find(value);
        return it == live_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::shared_ptr<const ModelHandle>> live_;
    std::uint64_t next_ = 0x4B54'0000'0000'0001ull;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

} // namespace

std::shared_ptr<const ModelHandle> FindHandle(std::uint64_t handle) {
    if (handle == 0) return nullptr;
    return Table().Find(handle);
}

} // namespace ktr::difm

KTR_EXPORT std::uint64_t DifmMapper(std::uint32_t kind, const char16_t* name) {
    return ktr::Guarded<std::uint64_t>(0, [&]() -> std::uint64_t {
        using namespace ktr::difm;
        if (kind != kMapperKind || name == nullptr) return 0;
        const auto text = ReadName(name);
        if (!text) return 0;
        auto model = IdentifyModel(*text);
        if (!model) return 0;
        return Table().Add(std::move(*model));
    });
}

KTR_EXPORT std::int32_t DifmUnMapper(std::uint32_t kind, std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        using namespace ktr::difm;
        if (kind != kMapperKind || handle == 0) return 0;
        return Table().Remove(handle) ? 1 : 0;
    });
}

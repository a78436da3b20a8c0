// The model's factory data as the settings store's installation reads it,
// from the device-information library.
#pragma once

#include <cstdint>

#include "ui/core/printer_settings.h"

namespace ktr {

class ModelFactoryData : public FactoryData {
public:
    explicit ModelFactoryData(std::uint64_t model) : model_(model) {}
    std::optional<std::uint32_t> RegData(std::uint32_t id) const override;
    std::vector<PaperRecord> Papers() const override;
    std::vector<MediaRecord> Media() const override;

private:
    std::uint64_t model_;
};

} // namespace ktr

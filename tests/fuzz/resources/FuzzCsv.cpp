// libFuzzer target: the CSV reader takes any text.
#include "mkit/MkitSetting.h"
#include "mkit/utils/csv/Csv.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mkit::MkitSetting::traceMode = false; // a trace per faulty input only slows the run
    mkit::Csv csv;
    csv.csvDecode(std::string(reinterpret_cast<const char*>(data), size));
    csv.data = csv.arr;
    csv.search(std::string("a"));
    csv.sort(std::size_t(1), "DESC");
    csv.encode();
    return 0;
}

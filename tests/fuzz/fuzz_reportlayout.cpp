// The report layout reader over any text, as a layout stored in the database may hold:
// it gives a layout or refuses with a ReportError naming the problem, never crashes, and
// a layout it accepts is written and read back the same, with a page that can be laid out.
#include "FuzzCheck.h"
#include "report/ReportLayout.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>

using kit::report::Band;
using kit::report::ReportError;
using kit::report::ReportLayout;

namespace {

void checkBands(const std::vector<Band> &bands)
{
    for (const Band &band : bands) {
        FUZZ_CHECK(std::isfinite(band.height));
        for (const auto &element : band.elements) {
            FUZZ_CHECK(std::isfinite(element.rect.x()) && std::isfinite(element.rect.y()));
            FUZZ_CHECK(std::isfinite(element.rect.width()) && std::isfinite(element.rect.height()));
            FUZZ_CHECK(std::isfinite(element.font.pointSize));
            FUZZ_CHECK(std::isfinite(element.penWidth));
        }
        checkBands(band.bands);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportLayout layout;
    try {
        layout = ReportLayout::fromJson(json);
    } catch (const ReportError &error) {
        FUZZ_CHECK(error.message().startsWith(u"The report layout cannot be read: "));
        return 0;
    }
    checkBands(layout.bands);
    FUZZ_CHECK(std::isfinite(layout.page.bodyWidth()) && std::isfinite(layout.page.bodyHeight()));
    const QByteArray written = layout.toJson();
    const ReportLayout back = ReportLayout::fromJson(written);
    FUZZ_CHECK(back == layout);
    FUZZ_CHECK(back.toJson() == written);
    return 0;
}

// A full page draw as the main window does it: 32 address cells and 512
// data cells written one by one, then the three grids painted. The goal is
// well below 1 ms per draw, so paging through an image feels instant.

#include "editor/string_grid.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using tarvello::StringGrid;

const char kHexDigits[] = "0123456789ABCDEF";

QString hexByte(std::uint8_t v) {
    const QChar digits[2] = {QChar(kHexDigits[v >> 4]), QChar(kHexDigits[v & 15])};
    return QString(digits, 2);
}

struct PageGrids {
    PageGrids() : address(2, 18), hex(16, 16), ascii(16, 16) {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(13);
        font.setBold(true);
        font.setStyleHint(QFont::TypeWriter);

        address.setDefaultColWidth(54);
        address.setDefaultRowHeight(16);
        address.setVerticalLinesOnly(true);
        address.resize(111, 281);
        hex.setDefaultColWidth(21);
        hex.setDefaultRowHeight(16);
        hex.setGridLineWidth(0);
        hex.resize(351, 265);
        ascii.setDefaultColWidth(10);
        ascii.setDefaultRowHeight(16);
        ascii.setGridLineWidth(0);
        ascii.glyphMapper = &StringGrid::latin1Glyph;
        ascii.resize(173, 265);
        for (StringGrid* g : {&address, &hex, &ascii}) {
            g->setFont(font);
            g->setEnabled(true);
        }
        for (int i = 0; i < 65536; ++i)
            image[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((i * 7 + (i >> 8)) & 0xFF);
    }

    void setPage(int page) {
        const int base = page * 256;
        for (int r = 0; r < 16; ++r) {
            const int a = base + 16 * r;
            address.setCell(1, r + 1,
                            QStringLiteral("$") + hexByte(static_cast<std::uint8_t>(a >> 8)) +
                                hexByte(static_cast<std::uint8_t>(a)));
            address.setCell(0, r + 1, QStringLiteral("%1").arg(a, 5, 10, QLatin1Char('0')));
        }
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                const std::uint8_t v = image[static_cast<std::size_t>(base + 16 * r + c)];
                hex.setCell(c, r, hexByte(v));
                ascii.setCell(c, r, QString(QChar(v)));
            }
        }
    }

    void paint() {
        address.render(&address_image);
        hex.render(&hex_image);
        ascii.render(&ascii_image);
    }

    StringGrid address;
    StringGrid hex;
    StringGrid ascii;
    QImage address_image{111, 281, QImage::Format_ARGB32_Premultiplied};
    QImage hex_image{351, 265, QImage::Format_ARGB32_Premultiplied};
    QImage ascii_image{173, 265, QImage::Format_ARGB32_Premultiplied};
    std::array<std::uint8_t, 65536> image{};
};

std::unique_ptr<PageGrids> grids;

// Pages alternate so that every cell really changes on every draw.
void BM_FullPageDraw(benchmark::State& state) {
    int page = 0;
    for (auto _ : state) {
        grids->setPage(page);
        grids->paint();
        page = (page + 1) % 256;
        benchmark::DoNotOptimize(grids->hex_image.constBits());
    }
}
BENCHMARK(BM_FullPageDraw)->Unit(benchmark::kMicrosecond);

// The two halves apart, to see where the time goes.
void BM_SetCellsOnly(benchmark::State& state) {
    int page = 0;
    for (auto _ : state) {
        grids->setPage(page);
        page = (page + 1) % 256;
    }
}
BENCHMARK(BM_SetCellsOnly)->Unit(benchmark::kMicrosecond);

void BM_PaintOnly(benchmark::State& state) {
    grids->setPage(3);
    for (auto _ : state) {
        grids->paint();
        benchmark::DoNotOptimize(grids->hex_image.constBits());
    }
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    grids = std::make_unique<PageGrids>();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    grids.reset();
    return 0;
}

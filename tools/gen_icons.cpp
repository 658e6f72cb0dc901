// Build-time drawing of every icon: each of the program's icons at its design
// size (the picture the icon table names) and at every edge from
// icon_sizes::kMinEdge to kMaxEdge, so the interface draws each icon pixel for
// pixel at whatever size the window's scale asks for; and the application
// icon as PNGs for the desktop's icon theme and as SVG.
//
// Usage: gen_icons <icon dir> <application icon dir>
//   <icon dir>/<name>.png, <icon dir>/<name>@<edge>.png
//   <application icon dir>/velumo-<size>.png, <application icon dir>/velumo.svg
#include <cstdio>
#include <fstream>
#include <string>

#include "icon_art.h"
#include "icon_sizes.h"
#include "png_write.h"

namespace {

int g_failures = 0;

void write_png(const std::string &path, const icon_art::Icon &icon, int design, int size) {
    if (!write_png_rgba(path, size, size, icon_art::rasterise(icon, design, size))) {
        std::fprintf(stderr, "gen_icons: cannot write %s\n", path.c_str());
        g_failures++;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_icons <icon dir> <application icon dir>\n");
        return 2;
    }
    const std::string icon_dir = argv[1], app_dir = argv[2];
    int written = 0;
    for (const icon_art::Named &n : icon_art::program_icons()) {
        write_png(icon_dir + "/" + n.name + ".png", n.icon, n.design, n.design);
        written++;
        for (int edge = icon_sizes::kMinEdge; edge <= icon_sizes::kMaxEdge; edge++) {
            write_png(icon_dir + "/" + n.name + "@" + std::to_string(edge) + ".png", n.icon, n.design, edge);
            written++;
        }
    }
    const icon_art::Icon app = icon_art::app_icon();
    for (int size : icon_sizes::kAppSizes) {
        write_png(app_dir + "/velumo-" + std::to_string(size) + ".png", app, icon_art::kAppIconDesign, size);
        written++;
    }
    std::string svg = icon_art::to_svg(app, icon_art::kAppIconDesign);
    std::string svg_path = app_dir + "/velumo.svg";
    std::ofstream f(svg_path, std::ios::binary | std::ios::trunc);
    if (svg.empty() || !(f << svg)) {
        std::fprintf(stderr, "gen_icons: cannot write %s\n", svg_path.c_str());
        g_failures++;
    }
    std::printf("gen_icons: %d pictures written\n", written - g_failures);
    return g_failures ? 1 : 0;
}

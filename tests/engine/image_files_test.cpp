// Which file an image name loads: the density variant and, for pictures
// made in several shapes, the shape nearest the rectangle it is drawn into.

#include <gtest/gtest.h>

#include <set>

#include "engine/display/ImageFiles.hpp"

namespace {

using engine::chooseImageFile;

// An asset folder as the build makes it: the backdrop in every shape at
// both densities, a button in one shape only.
const std::set<std::string> kBuilt = {
    "env1.jpg",         "env1@2x.jpg",     "env1-3x4.jpg",       "env1-3x4@2x.jpg", "env1-9x16.jpg",
    "env1-9x16@2x.jpg", "env1-9x19.5.jpg", "env1-9x19.5@2x.jpg", "template.png",    "template@2x.png",
};

auto in(const std::set<std::string>& files) {
    return [&files](const std::string& f) { return files.count(f) > 0; };
}

TEST(ImageFiles, EachScreenGetsTheShapeNearestItsContentArea) {
    struct Row {
        double w, h;  // the rectangle drawn into, in content units
        const char* density;
        const char* file;
    };
    const Row rows[] = {
        {800, 1200, "", "env1.jpg"},               // 640 x 960: the plain file is the 2:3 one
        {800, 1200, "@2x", "env1@2x.jpg"},         // 1280 x 1920
        {800, 1423, "", "env1-9x16.jpg"},          // 750 x 1334
        {800, 1423, "@2x", "env1-9x16@2x.jpg"},    // 1080 x 1920
        {800, 1732, "@2x", "env1-9x19.5@2x.jpg"},  // 1170 x 2532
        {800, 1733, "@2x", "env1-9x19.5@2x.jpg"},  // 1125 x 2436
        {900, 1200, "@2x", "env1-3x4@2x.jpg"},     // 1536 x 2048
        {900, 1200, "", "env1-3x4.jpg"},           // 768 x 1024
        {1200, 1200, "", "env1-3x4.jpg"},          // a square screen: the widest there is
        {800, 1300, "", "env1.jpg"},               // 1.625: nearer 2:3 (x1.083) than 9:16 (x1.094)
        {800, 1320, "", "env1-9x16.jpg"},          // 1.65: nearer 9:16 (x1.077) than 2:3 (x1.1)
        {800, 2400, "@2x", "env1-9x19.5@2x.jpg"},  // taller than any shape
        {1200, 800, "", "env1-3x4.jpg"},           // on its side: still the widest
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h) + " " + r.density);
        EXPECT_EQ(chooseImageFile("env1.jpg", r.density, r.w, r.h, in(kBuilt)), r.file);
    }
}

TEST(ImageFiles, ATieGoesToTheShapeListedFirst) {
    // 1:2 is pulled x2 from 1:1 and x2 from 1:4.
    const engine::ImageShape squareFirst[] = {{1, 1, "1x1"}, {1, 4, "1x4"}};
    const engine::ImageShape tallFirst[] = {{1, 4, "1x4"}, {1, 1, "1x1"}};
    const std::set<std::string> files = {"a.png", "a-1x1.png", "a-1x4.png"};
    EXPECT_EQ(chooseImageFile("a.png", "", 100, 200, in(files), squareFirst), "a-1x1.png");
    EXPECT_EQ(chooseImageFile("a.png", "", 100, 200, in(files), tallFirst), "a-1x4.png");
    // Off the tie by a unit, the nearer one wins whatever the order.
    EXPECT_EQ(chooseImageFile("a.png", "", 100, 201, in(files), squareFirst), "a-1x4.png");
    EXPECT_EQ(chooseImageFile("a.png", "", 100, 199, in(files), tallFirst), "a-1x1.png");
}

TEST(ImageFiles, AMissingShapeFallsBackToThePlainFiles) {
    struct Row {
        std::set<std::string> files;
        const char* density;
        const char* file;
    };
    const Row rows[] = {
        // The shape is there at 1x only: the plain file's @2x, not a blurred shape.
        {{"env1.jpg", "env1@2x.jpg", "env1-9x16.jpg"}, "@2x", "env1@2x.jpg"},
        // The shape is there at @2x only: on a 1x screen the plain file.
        {{"env1.jpg", "env1@2x.jpg", "env1-9x16@2x.jpg"}, "", "env1.jpg"},
        // Neither the shape nor the plain @2x: the plain file.
        {{"env1.jpg", "env1-9x16.jpg"}, "@2x", "env1.jpg"},
        // Another shape's files do not stand in for the nearest one.
        {{"env1.jpg", "env1-9x19.5.jpg", "env1-9x19.5@2x.jpg"}, "@2x", "env1.jpg"},
        // Nothing at all: the plain name, for the loader to report.
        {{}, "@2x", "env1.jpg"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.density) + " from " + std::to_string(r.files.size()) + " files");
        EXPECT_EQ(chooseImageFile("env1.jpg", r.density, 800, 1423, in(r.files)), r.file);
    }
}

TEST(ImageFiles, ImagesWithoutShapesLoadAsBefore) {
    // A button, a square star and a full-screen rectangle: only the density counts.
    for (auto [w, h] : {std::pair{700.0, 100.0}, {120.0, 120.0}, {800.0, 1423.0}, {0.0, 0.0}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        EXPECT_EQ(chooseImageFile("template.png", "@2x", w, h, in(kBuilt)), "template@2x.png");
        EXPECT_EQ(chooseImageFile("template.png", "", w, h, in(kBuilt)), "template.png");
        EXPECT_EQ(chooseImageFile("missing.png", "@2x", w, h, in(kBuilt)), "missing.png");
    }
    // An empty rectangle has no shape, even for a picture that has shapes.
    EXPECT_EQ(chooseImageFile("env1.jpg", "@2x", 0, 1423, in(kBuilt)), "env1@2x.jpg");
}

TEST(ImageFiles, FileNamesPutShapeThenDensityBeforeTheExtension) {
    struct Row {
        const char *name, *tag, *density, *file;
    };
    const Row rows[] = {
        {"env1.jpg", "9x16", "@2x", "env1-9x16@2x.jpg"}, {"env1.jpg", "9x19.5", "", "env1-9x19.5.jpg"},
        {"env1.jpg", "", "@2x", "env1@2x.jpg"},          {"env1.jpg", "", "", "env1.jpg"},
        {"bare", "3x4", "@2x", "bare-3x4@2x"},           {"art.v2/bare", "3x4", "", "art.v2/bare-3x4"},
    };
    for (const Row& r : rows) EXPECT_EQ(engine::imageFileName(r.name, r.tag, r.density), r.file) << r.name;
}

}  // namespace

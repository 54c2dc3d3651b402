#pragma once
// Runs the real game binary on a script and reads back what it wrote.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

namespace fs = std::filesystem;

inline fs::path tempDir(const std::string& tag) {
    static std::mt19937_64 rng{std::random_device{}()};
    auto p = fs::temp_directory_path() / ("kavessa-e2e-" + tag + "-" + std::to_string(rng()));
    fs::create_directories(p);
    return p;
}

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Result {
    int status = -1;
    std::string out, err;
    // The dump written by "dump NAME" in the script.
    nlohmann::json dump(const std::string& name) const { return nlohmann::json::parse(slurp(dir / name)); }
    fs::path dir;
};

// Runs the binary with these arguments in dir; the script goes to a file.
// env, when given, is put before the command ("SDL_AUDIODRIVER=dummy").
inline Result run(const fs::path& dir, const std::string& script, const std::vector<std::string>& args,
                  const std::string& binary = KAVESSA_BINARY, const std::string& env = "") {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = "cd '" + dir.string() + "' && " + env + " '" + binary + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " --script script.txt > out.txt 2> err.txt";
    int raw = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "out.txt");
    r.err = slurp(dir / "err.txt");
    r.dir = dir;
    return r;
}

inline Result play(const fs::path& dir, const std::string& script, const std::string& screen = "640x960",
                   std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--headless", "--screen", screen, "--data-dir", (dir / "data").string(),
                                  "--seed", "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(dir, script, args);
}

// The first object with this name in a dump's stage, or null.
inline const nlohmann::json* find(const nlohmann::json& objects, const std::string& name) {
    for (const auto& o : objects) {
        if (o["name"] == name) return &o;
        if (o.contains("children")) {
            if (auto* f = find(o["children"], name)) return f;
        }
    }
    return nullptr;
}

// The children of one scene's view in a dump (the hidden views of other
// scenes may hold objects of the same names).
inline const nlohmann::json& view(const nlohmann::json& dump, const std::string& scene) {
    static const nlohmann::json none = nlohmann::json::array();
    for (const auto& v : dump["stage"]) {
        if (v.value("scene", "") == scene) return v["children"];
    }
    return none;
}

inline std::vector<nlohmann::json> events(const nlohmann::json& dump, const std::string& type) {
    std::vector<nlohmann::json> out;
    for (const auto& e : dump["events"]) {
        if (e["type"] == type) out.push_back(e);
    }
    return out;
}

}  // namespace e2e

// A program for tests to start: it leaves FILE.started beside its own file FILE, holding its
// arguments one per line, and ends. The mark appears whole or not at all.
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return 2;
    const fs::path mark = self.string() + ".started";
    const fs::path partial = self.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
        if (!out) return 3;
    }
    fs::rename(partial, mark, error);
    return error ? 4 : 0;
}

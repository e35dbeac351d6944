#include "app/DreskApplication.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    dresk::DreskApplication app(argc, argv);
    // What the toolkit left of the command line: files to show, as the file system's bytes.
    std::vector<std::string> files(argv + 1, argv + argc);
    return dresk::runDresk(app, files);
}

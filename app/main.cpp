#include "app/DreskApplication.h"

int main(int argc, char** argv) {
    dresk::DreskApplication app(argc, argv);
    return dresk::runDresk(app);
}

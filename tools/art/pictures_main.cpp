// Paints every picture of the game into the source tree given as the first argument:
// login backgrounds, window icons, site pictures, portraits and the skin's small art.
// Usage: varnok-art-pictures ROOT [only]   (only: a name prefix such as "maps/forest")
#include "cli.h"
#include "maps.h"
#include "portraits.h"
#include "skinart.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Builds one list of named jobs, then runs them in the order they were added. Building the list
// paints nothing: a job holds a function that does its work only when called, so pictures left out
// by ONLY cost no drawing. Portraits and skin art join the same list through callbacks, so the
// prefix filter covers them too. A prefix that matches no name still returns 0, and an exception
// thrown by one job ends the run before the later ones.
int main(int argc, char** argv) {
    auto args = art::commandLine(
        argc, argv,
        "Usage: varnok-art-pictures ROOT [ONLY]\n"
        "Paints every picture of the game into the source tree ROOT (assets/img, server/pics,\n"
        "assets-src/skin).\n\n"
        "  ONLY    paint only the pictures whose name starts with this, e.g. maps/forest\n"
        "  --help  this text\n",
        1, 2);
    const std::string root = args[0];
    const std::string only = args.size() > 1 ? args[1] : "";
    struct Job {
        std::string name;
        std::function<void()> run;
    };
    std::vector<Job> jobs;
    auto jpg = [&](std::string name, std::string path, std::function<art::Surface()> paint) {
        // Captures by value because path and paint are parameters of this lambda and are gone by
        // the time the job runs.
        jobs.push_back({name, [=] { art::writeJpeg(paint(), root + "/" + path, 85); }});
    };
    jpg("login/0", "assets/img/loginbg.jpg", [] { return art::paintLoginBg(1600, 1000, 0); });
    jpg("login/1", "assets/img/loginbg2.jpg", [] { return art::paintLoginBg(1600, 1000, 1); });
    jpg("login/2", "assets/img/loginbg3.jpg", [] { return art::paintLoginBg(1600, 1000, 2); });
    jpg("maps/forest", "server/pics/maps/forest.jpg",
        [] { return art::paintForest(1600, 1200, 11); });
    jpg("maps/plain", "server/pics/maps/plain.jpg", [] { return art::paintPlain(1200, 900, 12); });
    jpg("maps/cave", "server/pics/maps/cave.jpg", [] { return art::paintCave(1000, 750, 13); });
    jpg("maps/lake", "server/pics/maps/lake.jpg", [] { return art::paintLake(1400, 1000, 14); });
    jpg("maps/town", "server/pics/maps/town.jpg", [] { return art::paintTown(1600, 1200, 15); });
    jpg("maps/desert", "server/pics/maps/desert.jpg",
        [] { return art::paintDesert(1200, 900, 16); });
    jpg("maps/snow", "server/pics/maps/snow.jpg", [] { return art::paintSnow(1000, 800, 17); });
    jpg("maps/ruins", "server/pics/maps/ruins.jpg", [] { return art::paintRuins(1600, 1000, 18); });
    art::addPortraitJobs(root, [&](std::string name, std::function<void()> run) {
        jobs.push_back({std::move(name), std::move(run)});
    });
    art::addSkinJobs(root, [&](std::string name, std::function<void()> run) {
        jobs.push_back({std::move(name), std::move(run)});
    });
    for (auto& j : jobs) {
        // Searching backwards from position 0 can match only at the start, so "login/" keeps
        // "login/1" while "ogin" keeps nothing.
        if (!only.empty() && j.name.rfind(only, 0) != 0)
            continue;
        std::printf("painting %s\n", j.name.c_str());
        // Shows the name before the slow painting starts, even when the output is buffered into a
        // pipe.
        std::fflush(stdout);
        j.run();
    }
    return 0;
}

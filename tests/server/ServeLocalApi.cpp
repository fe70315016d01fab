// The tests' local API as a program of its own, for what runs outside the
// test processes: the Windows application under Wine, and the benchmarks.
// It prints its API address on a line, serves until its standard input
// ends, then prints the bytes of every answer it sent.
//
// Usage: marrowick-local-api [--months N] [--not-found-after N] [--keep-answers 1]
//   --not-found-after N  answers the first N requests, then 404 to every one
//   --keep-answers 1     makes each answer once and sends it again as made
#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/LocalApiServer.h"

int main(int argc, char** argv) {
    marrowick::test::LocalApiServer server;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--months") {
            server.SetMonths(std::stoul(value));
        } else if (option == "--keep-answers") {
            server.SetKeepsAnswers(value == "1");
        } else if (option == "--not-found-after") {
            // As a server that lost the data set would, from then on.
            using Fault = marrowick::test::LocalApiServer::Fault;
            std::vector<Fault> faults(std::stoul(value), Fault::None);
            faults.resize(faults.size() + 1000, Fault::NotFound);
            server.SetFaults(std::move(faults));
        } else {
            std::cerr << "usage: marrowick-local-api [--months N] [--not-found-after N] "
                         "[--keep-answers 1]\n";
            return 2;
        }
    }
    std::cout << server.ApiBase() << std::endl;
    for (char byte = 0; ::read(STDIN_FILENO, &byte, 1) > 0;) {
    }
    std::cout << server.BytesSent() << std::endl;
    return 0;
}

// qb-content-server: serves a packed content tree on 127.0.0.1 for the demo and for manual
// tests of the update. Usage:
//   qb-content-server --root DIR [--port N] [--port-file FILE] [--fault RULE]...
// --port 0 (the default) picks a free port; the URL is printed on the first line of output.
// Fault SPECs (PATH is the request path, a trailing * matches a prefix):
//   status:PATH:CODE        answer CODE           truncate:PATH:BYTES   short body
//   close:PATH:BYTES        drop mid-body         slow:PATH:BYTES:MS    BYTES every MS
//   stall:PATH:BYTES        send BYTES, then hold the connection until the server stops
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ContentServer.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

std::vector<std::string> Split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string piece;
    while (std::getline(ss, piece, c)) out.push_back(piece);
    return out;
}

bool ParseFault(const std::string& rule, tools::Fault& f) {
    auto p = Split(rule, ':');
    if (p.size() < 3) return false;
    using K = tools::Fault::Kind;
    f.path = p[1];
    try {
        if (p[0] == "status") {
            f.kind = K::Status;
            f.status = std::stoi(p[2]);
        } else if (p[0] == "truncate" || p[0] == "close" || p[0] == "stall") {
            f.kind = p[0] == "truncate" ? K::Truncate : p[0] == "close" ? K::CloseMidBody : K::Stall;
            f.bytes = std::stoul(p[2]);
        } else if (p[0] == "slow" && p.size() >= 4) {
            f.kind = K::Slow;
            f.bytes = std::stoul(p[2]);
            f.delayMs = std::stoi(p[3]);
        } else {
            return false;
        }
    } catch (...) {
        return false;
    }
    return true;
}

// A port number as written: digits only, 0 to 65535.
bool ParsePort(const std::string& text, int& port) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, port);
    return !text.empty() && ec == std::errc() && p == end && port >= 0 && port <= 65535;
}

int Usage() {
    std::cerr << "usage: qb-content-server --root DIR [--port N] [--port-file FILE] [--fault RULE]...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, portFile;
    int port = 0;
    std::vector<tools::Fault> faults;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--root" && (v = next())) {
            root = v;
        } else if (a == "--port" && (v = next())) {
            if (!ParsePort(v, port)) {
                std::cerr << "qb-content-server: --port needs a number from 0 to 65535, not \"" << v << "\"\n";
                return 2;
            }
        } else if (a == "--port-file" && (v = next())) {
            portFile = v;
        } else if (a == "--fault" && (v = next())) {
            tools::Fault f;
            if (!ParseFault(v, f)) {
                std::cerr << "qb-content-server: bad fault rule: " << v << "\n";
                return 2;
            }
            faults.push_back(f);
        } else {
            return Usage();
        }
    }
    if (root.empty()) return Usage();
    std::error_code ec;
    if (!std::filesystem::exists(root, ec)) {
        std::cerr << "qb-content-server: --root " << root << " does not exist\n";
        return 2;
    }
    if (!std::filesystem::is_directory(root, ec)) {
        std::cerr << "qb-content-server: --root " << root << " is not a folder\n";
        return 2;
    }
    tools::ContentServer server(root);
    for (auto& f : faults) server.AddFault(f);
    if (!server.Start("127.0.0.1", port)) {
        std::cerr << "qb-content-server: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::cout << "content server: serving " << root << " at " << server.BaseUrl() << std::endl;
    if (!portFile.empty()) {
        std::ofstream(portFile + ".tmp") << server.Port() << "\n";
        std::rename((portFile + ".tmp").c_str(), portFile.c_str());
    }
    while (!gStop) ::usleep(50 * 1000);
    server.Stop();
    return 0;
}

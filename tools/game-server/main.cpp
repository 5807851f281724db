// qb-game-server: the development game server (see GameServer.h). Usage:
//   qb-game-server --cipher FILE --scenario FILE [--port N] [--port-file FILE] [--sessions N]
// --port 0 (the default) picks a free port of 127.0.0.1; the port is written to --port-file.
// --sessions N stops after N client sessions have ended (0: run until SIGINT/SIGTERM).
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "GameServer.h"

namespace {
gameserver::GameServer* gServer = nullptr;
void OnSignal(int) {
    if (gServer) gServer->Stop();
}
int Usage() {
    std::cerr << "usage: qb-game-server --cipher FILE --scenario FILE [--port N] [--port-file FILE] [--sessions N]\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string cipherPath, scenarioPath, portFile;
    int port = 0, sessions = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--cipher" && (v = next())) cipherPath = v;
        else if (a == "--scenario" && (v = next())) scenarioPath = v;
        else if (a == "--port-file" && (v = next())) portFile = v;
        else if (a == "--port" && (v = next())) port = std::atoi(v);
        else if (a == "--sessions" && (v = next())) sessions = std::atoi(v);
        else return Usage();
    }
    if (cipherPath.empty() || scenarioPath.empty()) return Usage();
    try {
        auto cipher = std::make_shared<const net::CipherConfig>(net::LoadCipherConfigFile(cipherPath));
        gameserver::GameServer server(cipher, gameserver::LoadScenario(scenarioPath), [](const std::string& line) {
            std::cout << "game-server: " << line << std::endl;
        });
        const int bound = server.Listen(port);
        if (!portFile.empty()) {
            const std::string tmp = portFile + ".tmp";
            std::ofstream(tmp) << bound;
            std::rename(tmp.c_str(), portFile.c_str());
        }
        std::cout << "game-server: listening on 127.0.0.1:" << bound << std::endl;
        gServer = &server;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        server.Run(sessions);
        gServer = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "qb-game-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Test helper: runs the update service stand-in (update_standin.py) on loopback
// with certificates and signing keys made for this run by make_test_pki.sh.
//
//   static UpdateStandinPki pki;                // once per test program
//   UpdateStandin s(pki, {{{"mode", "normal"}}, ...});   // endpoints
//   s.Url(0)  ->  "https://localhost:PORT/ZQSER/juery.php"
//   s.Log()   ->  the requests seen so far, one JSON line each
// The stand-in ends when the helper closes its stdin.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/foundation/waits.h"

#ifndef BRENMOOR_SOURCE_DIR
#error "BRENMOOR_SOURCE_DIR must name the source tree"
#endif

// The throw-away PKI of one test program, removed at exit.
struct UpdateStandinPki {
  std::string dir;
  UpdateStandinPki() {
    char tmpl[] = "/tmp/brenmoor-pki-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir = tmpl;
    const std::string cmd = std::string(BRENMOOR_SOURCE_DIR) + "/testing/launcher/standin/make_test_pki.sh " + dir;
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_test_pki.sh failed");
  }
  ~UpdateStandinPki() {
    if (std::system(("rm -rf " + dir).c_str()) != 0) std::perror("rm");
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// One endpoint: JSON members of its configuration, values already JSON text.
using StandinEndpoint = std::map<std::string, std::string>;

// The PKI shared by every stand-in of one test program.
inline const UpdateStandinPki& StandinPki() {
  static UpdateStandinPki pki;
  return pki;
}

// An endpoint of the given mode serving the named certificate of StandinPki().
inline StandinEndpoint StandinEp(const std::string& mode, const std::string& cert = "localhost") {
  return {{"mode", "\"" + mode + "\""},
          {"cert", "\"" + StandinPki().Path(cert + ".pem") + "\""},
          {"key", "\"" + StandinPki().Path(cert + ".key") + "\""}};
}

// A port of 127.0.0.1 with no listener.
inline int StandinDeadPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// The service's account and the build it serves.
struct StandinAccount {
  std::string login = "supplier";
  std::string password = "s3cret-test";
  std::string application = "Brenmoor.exe";
  std::string version = "003";
  std::string exe;  // path of the served build
};

class UpdateStandin {
 public:
  UpdateStandin(const UpdateStandinPki& pki, const std::vector<StandinEndpoint>& endpoints,
                const StandinAccount& account = StandinAccount{})
{
    static int serial = 0;
    const std::string base = pki.Path("standin" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    log_ = base + ".log";
    std::ofstream cfg(base + ".json");
    cfg << "{\"log\":\"" << log_ << "\",\"login\":\"" << account.login << "\",\"password\":\""
        << account.password << "\",\"application\":\"" << account.application
        << "\",\"version\":\"" << account.version << "\",\"exe\":\"" << account.exe
        << "\",\"endpoints\":[";
    for (std::size_t i = 0; i < endpoints.size(); ++i) {
      StandinEndpoint e = endpoints[i];
      e.try_emplace("cert", "\"" + pki.Path("localhost.pem") + "\"");
      e.try_emplace("key", "\"" + pki.Path("localhost.key") + "\"");
      cfg << (i ? "," : "") << "{";
      bool first = true;
      for (const auto& [k, v] : e) {
        cfg << (first ? "" : ",") << "\"" << k << "\":" << v;
        first = false;
      }
      cfg << "}";
    }
    cfg << "]}";
    cfg.close();
    Start(base + ".json", base + ".err");
  }

  ~UpdateStandin() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0) ChildStatus(pid_);
  }

  int Port(std::size_t i) const { return ports_.at(i); }
  std::string Url(std::size_t i, const std::string& host = "localhost") const {
    return "https://" + host + ":" + std::to_string(Port(i)) + "/ZQSER/juery.php";
  }
  std::string Log() const { return UpdateStandinPki::Read(log_); }

 private:
  void Start(const std::string& config, const std::string& errFile) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) dup2(err, 2);
      const std::string script = std::string(BRENMOOR_SOURCE_DIR) + "/testing/launcher/standin/update_standin.py";
      // Python finds its library from the name it is called by: a bare name is
      // looked up in PATH, where another Python may stand first. The full path
      // and isolated mode (no PYTHON* variables, no user site) make it the system's.
      execl("/usr/bin/python3", "/usr/bin/python3", "-I", script.c_str(), config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    const std::string line = LineWithin(out[0]);
    close(out[0]);
    // "[p1, p2, ...]"
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] >= '0' && line[i] <= '9') {
        std::size_t used = 0;
        ports_.push_back(std::stoi(line.substr(i), &used));
        i += used;
      } else {
        ++i;
      }
    }
    if (ports_.empty()) throw std::runtime_error("stand-in did not start: " + UpdateStandinPki::Read(errFile));
  }

  std::string log_;
  pid_t pid_ = -1;
  int in_ = -1;
  std::vector<int> ports_;
};

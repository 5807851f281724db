// labels: threads
// HTTPS certificate validation against a real TLS server (openssl s_server on 127.0.0.1) with a
// self-signed certificate made in the test's temporary folder by the openssl CLI: refused with
// the system roots, accepted when that certificate is the configured CA, refused again when the
// host name is not the certificate's, and refused for an expired certificate.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "engine/http/CertificateChecks.h"
#include "engine/http/HttpClient.h"
#include "support/http_test_util.h"

using namespace engine::http;

namespace {

// Drives an HttpClient against an openssl s_server child on loopback to see which certificates it
// takes. TlsServer has the openssl CLI make a key and certificate in a temporary folder, starts
// the server on a free port and polls with CanConnect until it answers. Each test must assert
// Made() before asking for a URL, then passes the client and its MainThreadQueue to Fetch, which
// drains that queue until the request is done. The last test also installs application checks,
// which are reached through static calls and so have to be uninstalled again.
bool CanConnect(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

class TlsServer {
public:
    // Makes a self-signed certificate for "localhost" (valid `days`, negative: already expired)
    // and serves it with s_server -www.
    TlsServer(const qbtest::TempDir& dir, const std::string& tag, int days) {
        // Each tag gets its own folder, so the fixed file names inside cannot collide within one
        // TempDir.
        const std::string d = (dir / tag).string();
        std::filesystem::create_directories(d);
        cert_ = d + "/cert.pem";
        const std::string key = d + "/cert.key";
        // By default the certificate that is served is also the one the client trusts; only the
        // expired case splits the two.
        std::string serve = cert_;
        int st = 0;
        if (days > 0) {
            qbtest::RunCapture("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert_ +
                                   " -days " + std::to_string(days) +
                                   " -subj /CN=localhost -addext subjectAltName=DNS:localhost 2>/dev/null",
                               &st);
        } else {
            // An expired leaf: issued by a throw-away CA (the trusted certificate) for a day in 2020.
            qbtest::WriteFile(d + "/ca.cnf", "[ca]\ndefault_ca=d\n[d]\ndir=" + d + "\ndatabase=" + d +
                                                 "/index.txt\nnew_certs_dir=" + d + "\nserial=" + d +
                                                 "/serial\ndefault_md=sha256\npolicy=p\ncopy_extensions=copy\n"
                                                 "[p]\ncommonName=supplied\n");
            // openssl ca keeps its records in this index and the serial file, and needs both in
            // place before it signs the leaf.
            qbtest::WriteFile(d + "/index.txt", std::string());
            qbtest::WriteFile(d + "/serial", std::string("01\n"));
            // The server presents the expired leaf while cert_ stays the CA, which is valid for
            // two days. With cert_ as caFile the chain checks out, and the dates are what is left
            // to refuse.
            serve = d + "/leaf.pem";
            // The cd lets the relative names match cert_ and key, which were built from the same
            // folder. The steps are joined with &&, so st is non-zero if one fails.
            // copy_extensions in ca.cnf carries the subjectAltName from the request into the leaf.
            qbtest::RunCapture(
                "cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out cert.pem -days 2"
                " -subj /CN=TestCA 2>/dev/null && openssl req -newkey rsa:2048 -nodes -keyout cert.key -out leaf.csr"
                " -subj /CN=localhost -addext subjectAltName=DNS:localhost 2>/dev/null && openssl ca -batch"
                " -config ca.cnf -keyfile ca.key -cert cert.pem -startdate 20200101000000Z -enddate 20200102000000Z"
                " -in leaf.csr -out leaf.pem >/dev/null 2>&1",
                &st);
        }
        made_ = st == 0;
        // After a failed openssl run there is no child and port_ stays 0, so Url() would name a
        // useless port.
        if (!made_) return;
        port_ = qbtest::FreePort();
        server_ = std::make_unique<qbtest::ChildProcess>(std::vector<std::string>{
            "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_), "-cert", serve, "-key", key,
            "-www", "-quiet"});
        // The child needs time to start listening. Up to 2000 tries with 5 ms pauses allow it
        // about 10 seconds, and the loop ends at the first connection that succeeds.
        for (int i = 0; i < 2000 && !CanConnect(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool Made() const { return made_; }
    const std::string& Cert() const { return cert_; }
    std::string Url(const std::string& host) const { return "https://" + host + ":" + std::to_string(port_) + "/"; }

private:
    bool made_ = false;
    int port_ = 0;
    std::string cert_;
    std::unique_ptr<qbtest::ChildProcess> server_;
};

// The queue must be the one the client was built with. A timeout is recorded with EXPECT, so the
// request is still returned and the caller's own checks run too.
HttpRequestPtr Fetch(engine::MainThreadQueue& q, HttpClient& c, const std::string& url) {
    auto r = c.Get(url);
    EXPECT_TRUE(qbtest::DrainUntil(q, [&] { return r->IsDone(); }));
    return r;
}

}  // namespace

TEST(HttpTls, SelfSignedIsRefusedUnlessItIsTheConfiguredCaAndTheNameMatches) {
    qbtest::TempDir dir;
    TlsServer server(dir, "self", 2);
    ASSERT_TRUE(server.Made());
    engine::MainThreadQueue q;

    // No caFile is set here, so the self-signed certificate has to stand against the default
    // roots.
    HttpClient standard(q);
    auto refused = Fetch(q, standard, server.Url("localhost"));
    EXPECT_TRUE(refused->IsError());
    // The handshake fails before any HTTP is exchanged, so there is no status to report.
    EXPECT_EQ(refused->ResponseCode(), 0);
    EXPECT_NE(refused->Error().find("certificate"), std::string::npos) << refused->Error();

    HttpClientOptions o;
    o.caFile = server.Cert();
    HttpClient trusting(q, o);
    auto ok = Fetch(q, trusting, server.Url("localhost"));
    EXPECT_FALSE(ok->IsError()) << ok->Error();
    EXPECT_EQ(ok->ResponseCode(), 200);
    // The -www status page names s_server, which shows that the reply came from the child process.
    EXPECT_NE(ok->Text().find("s_server"), std::string::npos);

    // Same certificate, same server, but the URL names a host the certificate does not.
    auto wrongName = Fetch(q, trusting, server.Url("127.0.0.1"));
    EXPECT_TRUE(wrongName->IsError());
    EXPECT_NE(wrongName->Error().find("certificate"), std::string::npos) << wrongName->Error();

    // The blocking path validates the same way.
    EXPECT_FALSE(standard.GetBlocking(server.Url("localhost")).error.empty());
    // GetBlocking returns its result directly, so the queue is not drained here; an empty error
    // means success.
    EXPECT_TRUE(trusting.GetBlocking(server.Url("localhost")).error.empty());
}

TEST(HttpTls, ExpiredCertificateIsRefusedEvenWhenTrusted) {
    qbtest::TempDir dir;
    TlsServer server(dir, "old", -1);
    ASSERT_TRUE(server.Made());
    engine::MainThreadQueue q;
    HttpClientOptions o;
    o.caFile = server.Cert();
    HttpClient client(q, o);
    auto r = Fetch(q, client, server.Url("localhost"));
    EXPECT_TRUE(r->IsError());
    // The CA is trusted and the name matches, so the message has to give the date as the reason.
    EXPECT_NE(r->Error().find("expired"), std::string::npos) << r->Error();
}

TEST(HttpTls, InstalledChecksCanRefuseButNeverAccept) {
    qbtest::TempDir dir;
    TlsServer server(dir, "hook", 2);
    ASSERT_TRUE(server.Made());
    engine::MainThreadQueue q;
    HttpClientOptions o;
    o.caFile = server.Cert();
    std::atomic<int> seen{0};
    std::string subject;
    std::vector<std::string> names;
    // The lambda refers to locals of this test, so it must be uninstalled before they go out of
    // scope. subject and names are plain objects and are read only after Fetch has seen the
    // request finish.
    ASSERT_TRUE(CertificateChecks::Install("test.pin", [&](const PeerCertificate& c) {
        ++seen;
        subject = c.subject;
        names = c.dnsNames;
        // A SHA-256 digest is 32 bytes, which makes 64 characters in hex.
        return c.sha256.size() == 64;
    }));
    EXPECT_FALSE(CertificateChecks::Install("test.pin", [](const PeerCertificate&) { return false; }));  // first kept
    {
        HttpClient client(q, o);
        auto ok = Fetch(q, client, server.Url("localhost"));
        EXPECT_FALSE(ok->IsError()) << ok->Error();
        // One request over one connection runs the check once.
        EXPECT_EQ(seen.load(), 1);
        EXPECT_EQ(subject, "/CN=localhost");
        EXPECT_EQ(names, std::vector<std::string>{"localhost"});
    }
    // test.pin is still installed and still accepts, so this shows that a single refusal among
    // several checks is enough.
    ASSERT_TRUE(CertificateChecks::Install("test.refuse", [](const PeerCertificate&) { return false; }));
    {
        HttpClient client(q, o);
        auto refused = Fetch(q, client, server.Url("localhost"));
        EXPECT_TRUE(refused->IsError());
        // This is OpenSSL's own text for a verification that the application turned down.
        EXPECT_NE(refused->Error().find("application verification failure"), std::string::npos) << refused->Error();
    }
    CertificateChecks::Uninstall("test.refuse");
    CertificateChecks::Install("test.accept", [](const PeerCertificate&) { return true; });
    {
        HttpClient standard(q);  // no CA configured: an accepting check cannot override that
        auto refused = Fetch(q, standard, server.Url("localhost"));
        EXPECT_TRUE(refused->IsError());
    }
    CertificateChecks::Uninstall("test.accept");
    CertificateChecks::Uninstall("test.pin");
    // The list of checks is shared by the whole process, so a leftover would affect later tests.
    EXPECT_TRUE(CertificateChecks::Empty());
}

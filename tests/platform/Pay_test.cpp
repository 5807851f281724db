// labels: threads
// The payment request from Lua against a real HTTPS gateway on loopback (cpp-httplib's TLS
// server with a certificate issued by a test CA that openssl makes at test time): the exact form
// the gateway receives and the answer handed to Lua; refused when the CA is not configured; a
// gateway that closes mid-answer; the gateway setting's faults. The key and the signature never
// reach the log.
#include <gtest/gtest.h>

#include <httplib.h>
#include <openssl/evp.h>

#include <atomic>
#include <thread>

#include "engine/support/http_test_util.h"
#include "platform/Pay.h"
#include "support/PlatformBoot.h"

using namespace platform;

namespace {

// Hashes the text in one call and turns the raw digest into lowercase hex; MD5 sets n to 16, so
// the result has 32 digits. The tests build the expected signature with this rather than with
// Pay::Sign, so that a mistake in Sign cannot hide itself.
std::string Md5Hex(const std::string& s) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    // The high half of the byte goes first: 0x3a becomes "3", then "a". The first += returns out,
    // which is why the second one can append to it in the same statement.
    for (unsigned i = 0; i < n; ++i) (out += kHex[d[i] >> 4]) += kHex[d[i] & 15];
    return out;
}

// A test CA and a server certificate for localhost / 127.0.0.1 issued by it.
struct TestPki {
    std::string dir, ca, cert, key;
    // Stays false until the whole openssl chain has ended with status 0; SetUp stops the test on
    // it before a server is built from missing files.
    bool made = false;
    explicit TestPki(const std::string& d) : dir(d) {
        ca = dir + "/ca.pem";
        cert = dir + "/server.pem";
        key = dir + "/server.key";
        std::filesystem::create_directories(dir);
        // Must be written before the chain runs, because its last command reads ext.cnf. The DNS
        // entry matches the localhost in the gateway URL that SetUp configures.
        qbtest::WriteFile(dir + "/ext.cnf", std::string("subjectAltName=DNS:localhost,IP:127.0.0.1\n"));
        int st = -1;
        // The && links run the steps in the order they depend on each other: CA, then server key
        // and request, then signing. The first failing step ends the chain and gives st its
        // nonzero status.
        qbtest::RunCapture("cd " + dir +
                               " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2"
                               " -subj /CN=QuorbelTestCA 2>/dev/null"
                               " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr"
                               " -subj /CN=localhost 2>/dev/null"
                               " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                               " -out server.pem -days 2 -extfile ext.cnf >/dev/null 2>&1",
                           &st);
        made = st == 0;
    }
};

// Listens on a thread of its own and handles requests outside the test thread, so what a request
// leaves behind is kept under m_ and handed out as copies.
class Gateway {
public:
    Gateway(const TestPki& pki) : svr_(pki.cert.c_str(), pki.key.c_str()) {
        svr_.Post("/api/gateway/pay", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The request is recorded before the kind of answer is chosen, so a payment that
                // is cut off still counts as received. The inner block releases the lock before
                // the answer is made.
                std::lock_guard lock(m_);
                bodies_.push_back(req.body);
                contentType_ = req.get_header_value("Content-Type");
            }
            if (closeMidAnswer) {
                // Promises 1000 bytes, sends 10, then drops the connection.
                res.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
                    // The literal is exactly 10 bytes long. Returning false makes httplib give up
                    // the response, so the client is left 990 bytes short of the promised length.
                    if (offset == 0) sink.write("{\"code\":0,", 10);
                    return false;
                });
                return;
            }
            res.set_header("Connection", "close");
            res.set_content(answer, "application/json");
        });
        // Binding happens before the thread starts, so the port picked by the system is known when
        // the constructor returns. A failed bind gives no positive port, which SetUp checks.
        port = svr_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { svr_.listen_after_bind(); });
        // Waits until the server is accepting, for up to 2000 sleeps of 1 ms, so that the first
        // payment of a test does not come too early.
        for (int i = 0; i < 2000 && !svr_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Gateway() {
        // stop() makes listen_after_bind return, which lets join() finish. Destroying a thread
        // that is still joinable would end the whole process.
        svr_.stop();
        thread_.join();
    }
    std::vector<std::string> Bodies() {
        std::lock_guard lock(m_);
        return bodies_;
    }
    std::string ContentType() {
        std::lock_guard lock(m_);
        return contentType_;
    }
    int port = 0;
    // The handler reads this without the lock, so change it only while no request is under way.
    std::string answer = "{\"code\":0,\"pay_url\":\"https://pay.example/p/1\"}";
    std::atomic<bool> closeMidAnswer{false};

private:
    httplib::SSLServer svr_;
    std::thread thread_;
    std::mutex m_;
    std::vector<std::string> bodies_;
    std::string contentType_;
};

class PayTest : public qbtest::PlatformBoot {
protected:
    // The order matters: the base supplies root, the certificates must exist before the gateway
    // loads them, and the port must be known before the host setting is written. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override {
        PlatformBoot::SetUp();
        pki = std::make_unique<TestPki>((root / "pki").string());
        ASSERT_TRUE(pki->made) << "openssl could not make the test certificates";
        gateway = std::make_unique<Gateway>(*pki);
        ASSERT_GT(gateway->port, 0);
        BootSystem();
        AppFramework::AppConst::payGatewayHost = "https://localhost:" + std::to_string(gateway->port);
        AppFramework::AppConst::payCaFile = pki->ca;
    }
    void TearDown() override {
        // Joins the server thread before the base takes the system down. It also works when SetUp
        // stopped before making a gateway, since resetting an empty pointer does nothing.
        gateway.reset();
        PlatformBoot::TearDown();
    }
    // Starts a payment from Lua and runs frames until the Lua function was called.
    // Returns "body|error" as Lua saw them.
    std::string PayFromLua(const std::string& param, const std::string& key, const std::string& mcid) {
        // Without this, a second payment in the same test would find the first one's answer and
        // return at once.
        Lua()->DoString("answered = nil");
        Lua()->CallFunction("StartPay", {lua::ScriptValue(param), lua::ScriptValue(key), lua::ScriptValue(mcid)});
        // Gives up after 3000 rounds, which is at least 6 seconds of real time. The result is then
        // "nil", which has no bar and so fails the callers' checks.
        for (int i = 0; i < 3000; ++i) {
            if (Lua_("return tostring(answered)") != "nil") break;
            eng->Step(0.016);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the transfer runs on the HTTP worker
        }
        return Lua_("return tostring(answered)");
    }
    void DefineStartPay() {
        // StartPay must be defined before PayFromLua is used. With err nil the text ends in
        // "|nil"; with an empty body it starts with the bar, and the two tests below tell success
        // from failure by that.
        Lua()->DoString(R"(
            function StartPay(param, key, mcid)
              Pay.StartBanaPay(param, key, mcid, function(body, err) answered = body .. "|" .. tostring(err) end)
            end)");
    }
    std::unique_ptr<TestPki> pki;
    std::unique_ptr<Gateway> gateway;
};

TEST_F(PayTest, GatewayReceivesTheSignedFormInOrderAndLuaGetsTheAnswer) {
    DefineStartPay();
    // Just before a change of second: the form and the signature still carry the same digits.
    clock->SetWallOrigin(engine::VirtualClock::DefaultWallOrigin() + std::chrono::microseconds(999999));
    // The expected form holds only if the payment falls in the same second as this reading;
    // PayFromLua calls StartPay before its first Step.
    const std::string ts = std::to_string(AppFramework::Util::GetCurTime());
    const std::string param = R"({"amount":"100.00","order":"A&B=C 1+1","note":"中文"})";
    const std::string key = "merchant-KEY-do-not-log";
    qbtest::LogCapture lines;
    EXPECT_EQ(PayFromLua(param, key, "M1001"), gateway->answer + "|nil");
    const auto bodies = gateway->Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    // The signature covers the params text as it was given, before percent-encoding, and ends with
    // the key, which is not sent as a field.
    const std::string sign = Md5Hex("M1001" + param + "MD5" + ts + key);
    // EncodeForm turns the single pair into "p=" and the encoded text; substr(2) cuts off the "p="
    // and leaves just the value.
    const std::string expected = "merchant_no=M1001&timestamp=" + ts + "&sign_type=MD5&sign=" + sign + "&params=" +
                                 engine::http::HttpClient::EncodeForm({{"p", param}}).substr(2);
    EXPECT_EQ(bodies[0], expected);
    // The expected text was made with EncodeForm too, so this checks the encoding by itself:
    // "A&B=C 1+1" must give %20 for the space and %2B for the plus.
    EXPECT_NE(expected.find("A%26B%3DC%201%2B1"), std::string::npos) << expected;  // percent-encoded
    EXPECT_EQ(gateway->ContentType(), "application/x-www-form-urlencoded");
    EXPECT_TRUE(lines.Contains("banapayMsg:" + gateway->answer, engine::LogType::Log));
    for (const auto& m : lines.Messages()) {
        EXPECT_EQ(m.find(key), std::string::npos) << m;
        EXPECT_EQ(m.find(sign), std::string::npos) << m;
    }
}

TEST_F(PayTest, FailuresReachLuaAsEmptyAnswerAndErrorText) {
    DefineStartPay();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // An empty text is found in any string, so that case asks only for some error, not for
        // particular wording.
        const char* errorPart;  // in the error text Lua gets
        bool reachesGateway;
    };
    const Case cases[] = {
        {"CA not configured", [] { AppFramework::AppConst::payCaFile.clear(); }, "certificate", false},
        {"gateway closes mid-answer", [this] { gateway->closeMidAnswer = true; }, "", true},
        {"no gateway configured", [] { AppFramework::AppConst::payGatewayHost.clear(); }, "payGatewayHost", false},
        {"plain http", [this] { AppFramework::AppConst::payGatewayHost = "http://localhost:" + std::to_string(gateway->port); },
         "https", false},
    };
    for (const auto& c : cases) {
        // The gateway and its records live on through all the cases, so each case is judged by the
        // growth of the list.
        const auto before = gateway->Bodies().size();
        // Working settings are put back before each fault is arranged, so a case fails for its own
        // reason and not because of the one before.
        AppFramework::AppConst::payGatewayHost = "https://localhost:" + std::to_string(gateway->port);
        AppFramework::AppConst::payCaFile = pki->ca;
        gateway->closeMidAnswer = false;
        c.arrange();
        qbtest::LogCapture lines;
        const std::string got = PayFromLua("{}", "k", "M1");
        ASSERT_EQ(got.rfind("|", 0), 0u) << c.name << ": " << got;  // "" before the bar: never a partial body
        // "|nil" would be an empty body with no error, which Lua could not tell from a gateway
        // that answered with nothing.
        EXPECT_NE(got, "|nil") << c.name;
        EXPECT_NE(got.find(c.errorPart), std::string::npos) << c.name << ": " << got;
        EXPECT_TRUE(lines.Contains("banapayErr:", engine::LogType::Error)) << c.name;
        EXPECT_TRUE(lines.Contains("banapayMsg:", engine::LogType::Log)) << c.name;
        EXPECT_EQ(gateway->Bodies().size() - before, c.reachesGateway ? 1u : 0u) << c.name;
    }
}

TEST_F(PayTest, SeveralRequestsAnswerTheirOwnFunctions) {
    // Each pass of the loop has its own i, so each function keeps the number of its own request:
    // 1, 2 or 3.
    Lua()->DoString(R"(
        got = {}
        for i = 1, 3 do
          Pay.StartBanaPay("{\"n\":" .. i .. "}", "k", "M" .. i, function(body) got[#got + 1] = i .. ":" .. body end)
        end)");
    for (int i = 0; i < 3000 && Lua_("return tostring(#got)") != "3"; ++i) {
        eng->Step(0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Lua_("return tostring(#got)"), "3");
    // The answers may arrive in any order, so they are sorted before comparing. The number in
    // front shows that each function was called exactly once.
    EXPECT_EQ(Lua_("table.sort(got) return table.concat(got, ',')"),
              "1:" + gateway->answer + ",2:" + gateway->answer + ",3:" + gateway->answer);
    EXPECT_EQ(gateway->Bodies().size(), 3u);
}

TEST(PayForm, SignatureIsOverTheFieldsWithNothingBetween) {
    EXPECT_EQ(Pay::Sign("m", "p", "1700000000", "k"), Md5Hex("mpMD51700000000k"));
    const auto form = Pay::BuildForm("m", "p", "1700000000", "k");
    std::vector<std::string> names;
    for (const auto& f : form) names.push_back(f.name);
    // The form order differs from the signing order: params is signed second but sent last.
    EXPECT_EQ(names, (std::vector<std::string>{"merchant_no", "timestamp", "sign_type", "sign", "params"}));
}

}  // namespace

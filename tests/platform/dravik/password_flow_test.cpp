// Opening key containers and key files: which callbacks are asked, in which
// order, and what every answer leads to.
#include <fstream>

#include "fixture.h"
#include "pki.h"

namespace dravik_test {
namespace {

enum class Store { Container, EncryptedKeyFile, PlainKeyFile };

using Answers = std::vector<std::optional<std::string>>;

struct FlowCase {
  const char* name;
  Store store;
  const char* given;  // password argument; NULL to ask
  Answers passwords;  // PSE or key password answers, in order
  std::vector<int> errorAnswers;
  int expected;
  std::vector<std::string> log;  // "%" stands for the store's path
};

void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.name; }

const std::string kRight = "right-Pa55";

std::vector<std::string> retries(const std::string& ask, const std::string& error, int prompts) {
  std::vector<std::string> log;
  for (int i = 0; i < prompts; ++i) log.insert(log.end(), {ask, error});
  return log;
}

class PasswordFlow : public DravikFixture, public ::testing::WithParamInterface<FlowCase> {
 protected:
  std::string prepare(Store store, const Identity& who) {
    switch (store) {
      case Store::Container: {
        std::string where = pathText("container");
        makeContainer(where, kRight, who.keyPem());
        return where;
      }
      case Store::EncryptedKeyFile:
        writeFile(path("user.key"), who.encryptedKeyPem(kRight));
        return pathText("user.key");
      default:
        writeFile(path("plain.key"), who.keyPem());
        return pathText("plain.key");
    }
  }
};

TEST_P(PasswordFlow, AsksTheRightCallbacksAndEndsAsExpected) {
  const FlowCase& c = GetParam();
  const Identity& who = Pki::get().user(KeyKind::Gost256);
  std::string where = prepare(c.store, who);
  bool keyFile = c.store != Store::Container;
  for (const auto& answer : c.passwords) (keyFile ? Prompts::keyPasswords : Prompts::psePasswords).push_back(answer);
  for (int answer : c.errorAnswers) (keyFile ? Prompts::keyErrors : Prompts::pseErrors).push_back(answer);

  std::string cert = who.certPem();
  EXPECT_EQ(AddPSEPrivateKeyFromBufferEx(where.c_str(), c.given, cert.data(), static_cast<uint32_t>(cert.size()), 0),
            c.expected);
  std::vector<std::string> expectedLog;
  for (std::string line : c.log) {
    size_t at = line.find('%');
    if (at != std::string::npos) line.replace(at, 1, where);
    expectedLog.push_back(line);
  }
  EXPECT_EQ(Prompts::log, expectedLog);
  EXPECT_EQ(GetKeyFileNameForPassword(), nullptr);

  if (c.expected == 0) {
    // The key is loaded: a signature follows without further questions.
    Prompts::log.clear();
    DravikSignContext* context = GetSignCTX();
    uint32_t length = static_cast<uint32_t>(cert.size());
    ASSERT_EQ(AddSigner(context, DRAVIK_SOURCE_BYTES, cert.data(), &length), 0);
    char* output = nullptr;
    uint32_t outputLength = 0;
    EXPECT_EQ(SignBufferEx(context, "text", 4, &output, &outputLength, DRAVIK_SIGN_ATTACHED), 0);
    EXPECT_GT(outputLength, 0u);
    BufferFree(output);
    FreeSignCTX(context);
    EXPECT_TRUE(Prompts::log.empty());
  }
}

const std::string kPse = "pse-password:%";
const std::string kPseError = "pse-error:169";
const std::string kKey = "key-password:%";
const std::string kKeyError = "key-error:107";

INSTANTIATE_TEST_SUITE_P(
    Flows, PasswordFlow,
    ::testing::Values(
        FlowCase{"ContainerRightPassword", Store::Container, nullptr, {kRight}, {}, 0, {kPse}},
        FlowCase{"ContainerWrongThenRight", Store::Container, nullptr, {"wrong", kRight}, {1}, 0,
                 {kPse, kPseError, kPse}},
        FlowCase{"ContainerWrongAndGiveUp", Store::Container, nullptr, {"wrong"}, {0}, DRAVIK_E_CONTAINER,
                 {kPse, kPseError}},
        FlowCase{"ContainerCancelled", Store::Container, nullptr, {std::nullopt}, {}, DRAVIK_E_ABORTED, {kPse}},
        FlowCase{"ContainerRetryCap", Store::Container, nullptr, Answers(12, std::string("wrong")),
                 std::vector<int>(12, 1), DRAVIK_E_ABORTED, retries(kPse, kPseError, DRAVIK_MAX_PROMPTS)},
        FlowCase{"ContainerGivenPassword", Store::Container, kRight.c_str(), {}, {}, 0, {}},
        FlowCase{"ContainerWrongGivenPasswordAsks", Store::Container, "nope", {kRight}, {}, 0, {kPse}},
        FlowCase{"KeyFileRightPassword", Store::EncryptedKeyFile, nullptr, {kRight}, {}, 0, {kKey}},
        FlowCase{"KeyFileWrongThenRight", Store::EncryptedKeyFile, nullptr, {"wrong", kRight}, {1}, 0,
                 {kKey, kKeyError, kKey}},
        FlowCase{"KeyFileWrongAndGiveUp", Store::EncryptedKeyFile, nullptr, {"wrong"}, {0}, DRAVIK_E_KEY_READ,
                 {kKey, kKeyError}},
        FlowCase{"KeyFileCancelled", Store::EncryptedKeyFile, nullptr, {std::nullopt}, {}, DRAVIK_E_ABORTED, {kKey}},
        FlowCase{"KeyFileGivenPassword", Store::EncryptedKeyFile, kRight.c_str(), {}, {}, 0, {}},
        FlowCase{"PlainKeyFileNeedsNoPassword", Store::PlainKeyFile, nullptr, {}, {}, 0, {}}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

class KeyLoading : public DravikFixture {
 protected:
  int load(const std::string& where, const Identity& who, const char* password = nullptr) {
    std::string cert = who.certPem();
    return AddPSEPrivateKeyFromBufferEx(where.c_str(), password, cert.data(), static_cast<uint32_t>(cert.size()), 0);
  }
};

TEST_F(KeyLoading, PasswordsAndKeysAreCachedUntilCleared) {
  const Identity& who = Pki::get().user(KeyKind::Gost512);
  std::string where = pathText("container");
  makeContainer(where, kRight, who.keyPem());
  Prompts::psePasswords = {kRight, kRight};
  ASSERT_EQ(load(where, who), 0);
  ASSERT_EQ(load(where, who), 0);
  EXPECT_EQ(Prompts::count("pse-password"), 1);
  ASSERT_EQ(ClearPrivateKeys(), 0);
  ASSERT_EQ(load(where, who), 0);
  EXPECT_EQ(Prompts::count("pse-password"), 2);
}

TEST_F(KeyLoading, OnePathIsForgottenAlone) {
  const Identity& who = Pki::get().user(KeyKind::Gost512);
  std::string first = pathText("first");
  std::string second = pathText("second");
  makeContainer(first, kRight, who.keyPem());
  makeContainer(second, kRight, who.keyPem());
  Prompts::psePasswords = {kRight, kRight, kRight};
  ASSERT_EQ(load(first, who), 0);
  ASSERT_EQ(load(second, who), 0);
  EXPECT_EQ(Prompts::count("pse-password"), 2);
  ASSERT_EQ(ClearPrivateKeysAt(first.c_str()), 0);
  ASSERT_EQ(load(second, who), 0);
  EXPECT_EQ(Prompts::count("pse-password"), 2);
  ASSERT_EQ(load(first, who), 0);
  EXPECT_EQ(Prompts::count("pse-password"), 3);
  EXPECT_EQ(ClearPrivateKeysAt(pathText("never-opened").c_str()), 0);
  EXPECT_EQ(ClearPrivateKeysAt(nullptr), DRAVIK_E_NULL_PARAM);
}

TEST_F(KeyLoading, ContainerWithoutPasswordOpensSilently) {
  const Identity& who = Pki::get().user(KeyKind::Gost256);
  std::string where = pathText("open");
  makeContainer(where, "", who.keyPem());
  EXPECT_EQ(load(where, who), 0);
  EXPECT_TRUE(Prompts::log.empty());
}

TEST_F(KeyLoading, BadStoresGiveTheirCodesWithoutAsking) {
  const Identity& who = Pki::get().user(KeyKind::Gost256);
  const Identity& other = Pki::get().user(KeyKind::Gost512);
  makeContainer(pathText("other"), "", other.keyPem());
  writeFile(path("garbage.key"), "not a key at all");
  ASSERT_EQ(DravikTest_CreateContainer(pathText("empty").c_str(), ""), 0);
  makeContainer(pathText("damaged"), "", who.keyPem());
  // A key sealed under another password than the container's.
  writeFile(path("damaged") / "key01.key", who.encryptedKeyPem("another"));
  std::filesystem::create_directories(path("plain-folder"));

  struct Case {
    const char* what;
    std::string where;
    int expected;
  } cases[] = {
      {"nothing there", pathText("missing"), DRAVIK_E_CONTAINER},
      {"a folder that is no container", pathText("plain-folder"), DRAVIK_E_CONTAINER},
      {"a file that holds no key", pathText("garbage.key"), DRAVIK_E_KEY_DECODE},
      {"a container without the certificate's key", pathText("other"), DRAVIK_E_KEY_NOT_LOADED},
      {"a container without keys", pathText("empty"), DRAVIK_E_KEY_NOT_LOADED},
      {"a damaged key", pathText("damaged"), DRAVIK_E_CONTAINER_KEY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.where, who), c.expected) << c.what;
    EXPECT_EQ(GetDravikLastError(), c.expected) << c.what;
  }
  EXPECT_TRUE(Prompts::log.empty());
  std::string cert = who.certPem();
  EXPECT_EQ(AddPSEPrivateKeyFromBufferEx(nullptr, nullptr, cert.data(), 10, 0), DRAVIK_E_NULL_PARAM);
  EXPECT_EQ(AddPSEPrivateKeyFromBufferEx(pathText("other").c_str(), nullptr, nullptr, 0, 0), DRAVIK_E_NULL_PARAM);
  EXPECT_EQ(AddPSEPrivateKeyFromBufferEx(pathText("other").c_str(), nullptr, "junk", 4, 0), DRAVIK_E_CERT_DECODE);
}

namespace {
int answerTooLong(char*, int size) { return size + 1; }
int answerWithoutWriting(char*, int) { return 1; }
int suppressError(int) { return 0; }
}  // namespace

TEST_F(KeyLoading, AnswersOutsideTheBufferCountAsCancelling) {
  const Identity& who = Pki::get().user(KeyKind::Gost256);
  std::string where = pathText("container");
  makeContainer(where, kRight, who.keyPem());
  ASSERT_EQ(SetPSEPasswordCallbackFun(answerTooLong), 0);
  EXPECT_EQ(load(where, who), DRAVIK_E_ABORTED);
  // A silent probe: a callback that writes nothing and an error callback that
  // gives up end with 169.
  ASSERT_EQ(SetPSEPasswordCallbackFun(answerWithoutWriting), 0);
  ASSERT_EQ(SetPSEErrorCallbackFun(suppressError), 0);
  EXPECT_EQ(load(where, who), DRAVIK_E_CONTAINER);
  ASSERT_EQ(SetPSEPasswordCallbackFun(nullptr), 0);
  EXPECT_EQ(load(where, who), DRAVIK_E_CONTAINER);
}

TEST_F(KeyLoading, StoredKeysAreEncryptedAndUnreadableWithoutThePassword) {
  const Identity& who = Pki::get().user(KeyKind::Gost256);
  std::string where = pathText("container");
  makeContainer(where, kRight, who.keyPem());
  std::string stored = readFile(path("container") / "key01.key");
  EXPECT_NE(stored.find("-----BEGIN ENCRYPTED PRIVATE KEY-----"), std::string::npos);
  EXPECT_EQ(stored.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
  std::string description = readFile(path("container") / "container.conf");
  EXPECT_EQ(description.find(kRight), std::string::npos);
  EXPECT_EQ(DravikTest_StoreKey(where.c_str(), "wrong", who.keyPem().data(),
                                static_cast<uint32_t>(who.keyPem().size())),
            DRAVIK_E_CONTAINER);
  EXPECT_EQ(DravikTest_CreateContainer(where.c_str(), "x"), DRAVIK_E_FILE_EXISTS);
}

}  // namespace
}  // namespace dravik_test

#include "key_file.h"

#include <openssl/pem.h>

#include <fstream>
#include <system_error>

#include "dravik/dravik.h"
#include "encoding.h"
#include "error.h"
#include "file_bytes.h"

namespace dravik {
namespace {

constexpr int kIterations = 2048;

KeyPtr keyFromInfo(PKCS8_PRIV_KEY_INFO* info) {
  EVP_PKEY* key = EVP_PKCS82PKEY(info);
  require(key != nullptr, DRAVIK_E_KEY_DECODE);
  return shareKey(key);
}

}  // namespace

KeyFile KeyFile::read(const std::filesystem::path& file) {
  std::string bytes;
  try {
    bytes = readFileBytes(file);
  } catch (const DravikError&) {
    fail(DRAVIK_E_OPEN);
  }
  KeyFile keyFile = parse(bytes);
  OPENSSL_cleanse(&bytes[0], bytes.size());
  return keyFile;
}

KeyFile KeyFile::parse(const std::string& bytes) {
  KeyFile keyFile;
  if (bytes.find("-----BEGIN ") != std::string::npos) {
    BioPtr bio = readOnlyBio(bytes.data(), bytes.size());
    if (bytes.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos) {
      keyFile.encrypted_.reset(PEM_read_bio_PKCS8(bio.get(), nullptr, nullptr, nullptr), X509_SIG_free);
    } else if (bytes.find("-----BEGIN PRIVATE KEY-----") != std::string::npos) {
      keyFile.plain_.reset(PEM_read_bio_PKCS8_PRIV_KEY_INFO(bio.get(), nullptr, nullptr, nullptr),
                           PKCS8_PRIV_KEY_INFO_free);
    }
  } else {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    keyFile.encrypted_.reset(d2i_X509_SIG(nullptr, &p, static_cast<long>(bytes.size())), X509_SIG_free);
    if (!keyFile.encrypted_) {
      p = reinterpret_cast<const unsigned char*>(bytes.data());
      keyFile.plain_.reset(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(bytes.size())),
                           PKCS8_PRIV_KEY_INFO_free);
    }
  }
  require(keyFile.encrypted_ || keyFile.plain_, DRAVIK_E_KEY_DECODE);
  return keyFile;
}

KeyPtr KeyFile::open(const Secret& password) const {
  if (plain_) return keyFromInfo(plain_.get());
  P8InfoPtr info(PKCS8_decrypt(encrypted_.get(), password.data(), static_cast<int>(password.size())));
  if (!info) return nullptr;
  return keyFromInfo(info.get());
}

std::string encryptKey(EVP_PKEY* key, const Secret& password) {
  P8InfoPtr info(EVP_PKEY2PKCS8(key));
  require(info != nullptr, DRAVIK_E_KEY_DECODE);
  X509SigPtr sealed(PKCS8_encrypt(-1, EVP_aes_256_cbc(), password.data(), static_cast<int>(password.size()),
                                  nullptr, 0, kIterations, info.get()));
  require(sealed != nullptr, DRAVIK_E_INTERNAL);
  BioPtr bio(BIO_new(BIO_s_mem()));
  require(bio && PEM_write_bio_PKCS8(bio.get(), sealed.get()) == 1, DRAVIK_E_INTERNAL);
  return bioBytes(bio.get());
}

bool writePrivateFile(const std::filesystem::path& file, const std::string& bytes) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // Narrowed before the key goes in.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, error);
  return !error && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

}  // namespace dravik

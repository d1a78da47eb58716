#include "core/http/credential_test_support.h"

#include <sys/stat.h>

#include <fstream>
#include <iostream>

namespace qel::http::testing {

void clear_cloud_environment() {
  for (const char* name :
       {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE",
        "AWS_SHARED_CREDENTIALS_FILE", "AWS_CONFIG_FILE", "AWS_SSO_ENDPOINT", "AWS_ROLE_ARN",
        "AWS_ROLE_SESSION_NAME", "AWS_WEB_IDENTITY_TOKEN_FILE", "AWS_STS_REGIONAL_ENDPOINTS",
        "AWS_REGION", "AWS_DEFAULT_REGION", "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI",
        "AWS_CONTAINER_CREDENTIALS_FULL_URI", "AWS_CONTAINER_AUTHORIZATION_TOKEN",
        "AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE", "ECS_CONTAINER_METADATA_URI",
        "AWS_EC2_METADATA_SERVICE_ENDPOINT", "AZBLOB_ACCOUNT_NAME", "AZURE_STORAGE_ACCOUNT_NAME",
        "AZBLOB_ACCOUNT_KEY", "AZURE_STORAGE_ACCOUNT_KEY", "AZURE_STORAGE_SAS_TOKEN",
        "AZURE_STORAGE_BEARER_TOKEN", "AZURE_TENANT_ID", "AZURE_CLIENT_ID", "AZURE_CLIENT_SECRET",
        "AZURE_CLIENT_CERTIFICATE_PATH", "AZURE_AUTHORITY_HOST", "AZURE_FEDERATED_TOKEN_FILE",
        "AZURE_OBJECT_ID", "AZURE_MSI_RES_ID", "AZURE_MSI_SECRET", "AZBLOB_ENDPOINT",
        "SYSTEM_ACCESSTOKEN", "SYSTEM_OIDCREQUESTURI", "ARM_TENANT_ID", "ARM_CLIENT_ID",
        "AZURE_SERVICE_CONNECTION_ID", "ARM_OIDC_AZURE_SERVICE_CONNECTION_ID",
        "GOOGLE_APPLICATION_CREDENTIALS", "GOOGLE_SCOPE", "XDG_CONFIG_HOME", "APPDATA",
        "SSL_CERT_FILE", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy"}) {
    unsetenv(name);
  }
  setenv("AWS_EC2_METADATA_DISABLED", "true", 1);
  // Closed loopback ports: the metadata members find nobody there.
  setenv("GCE_METADATA_HOST", "127.0.0.1:9", 1);
  setenv("AZURE_IMDS_ENDPOINT", "http://127.0.0.1:9/metadata/identity/oauth2/token", 1);
  set_proxy("http://127.0.0.1:9");
  char home[] = "/tmp/qel-http-home-XXXXXX";
  if (mkdtemp(home) == nullptr) return;
  setenv("HOME", home, 1);
  // Commands are found in HOME/bin first: an Azure command-line tool that knows no one unless a
  // test writes another, whatever the machine has installed.
  const std::string bin = std::string(home) + "/bin";
  ::mkdir(bin.c_str(), 0700);
  write_file(bin + "/az", "#!/bin/sh\nexit 1\n", true);
  const char* path = std::getenv("PATH");
  setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
}

void set_proxy(const std::string& url) {
  for (const char* name : {"http_proxy", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    setenv(name, url.c_str(), 1);
  }
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

void write_file(const std::string& path, std::string_view text, bool executable) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  if (executable) ::chmod(path.c_str(), 0700);
}

bool report(bool ok, const std::string& what) {
  if (!ok) std::cerr << "failed: " << what << "\n";
  return ok;
}

}  // namespace qel::http::testing

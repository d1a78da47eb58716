#include "core/http/cloud_signers.h"

#include <gtest/gtest.h>

#include "core/http/crypto.h"

namespace qel::http {
namespace {

const Clock::time_point example_time = Clock::from_time_t(1440938160);  // 2015-08-30T12:36:00Z

HttpRequest blob_request() {
  HttpRequest request;
  request.method = "PUT";
  request.url =
      parse_url("https://account.blob.core.windows.net/container/blob?comp=block&blockid=b%3D1&COMP=x")
          .value();
  request.headers = {{"content-type", "application/json"}, {"x-ms-blob-type", "BlockBlob"}};
  request.body = "{}";
  return request;
}

TEST(CloudSignersTest, AzureSharedKeySignsTheCanonicalString) {
  HttpRequest request = blob_request();
  const std::string key = base64("the account key");
  ASSERT_TRUE(sign_azure(request, {AzureSharedKey{"account", Secret(key)}}, example_time));
  EXPECT_EQ(request.header_values("x-ms-date").at(0), "Sun, 30 Aug 2015 12:36:00 GMT");
  EXPECT_EQ(request.header_values("x-ms-version").at(0), azure_storage_version);
  const std::string expected_string =
      "PUT\n\n\n2\n\napplication/json\n\n\n\n\n\n\n"
      "x-ms-blob-type:BlockBlob\nx-ms-date:Sun, 30 Aug 2015 12:36:00 GMT\n"
      "x-ms-version:2021-08-06\n"
      "/account/container/blob\nblockid:b=1\ncomp:block,x";
  EXPECT_EQ(azure_string_to_sign(request, "account"), expected_string);
  EXPECT_EQ(request.header_values("authorization").at(0),
            "SharedKey account:" +
                base64(digest_bytes(hmac_sha256("the account key", expected_string))));
}

TEST(CloudSignersTest, AzureTokensAndGoogleBearer) {
  HttpRequest sas = blob_request();
  ASSERT_TRUE(sign_azure(sas, {AzureSasToken{Secret("?sv=2021&sig=abc")}}, example_time));
  EXPECT_EQ(*sas.url.query, "comp=block&blockid=b%3D1&COMP=x&sv=2021&sig=abc");
  EXPECT_FALSE(sas.has_header("authorization"));

  HttpRequest bearer = blob_request();
  ASSERT_TRUE(sign_azure(bearer, {AzureBearerToken{Secret("tok"), std::nullopt}}, example_time));
  EXPECT_EQ(bearer.header_values("authorization").at(0), "Bearer tok");

  HttpRequest google = blob_request();
  sign_google(google, {Secret("ya29.token"), std::nullopt});
  EXPECT_EQ(google.header_values("authorization").at(0), "Bearer ya29.token");
  EXPECT_FALSE(google.has_header("x-amz-content-sha256"));

  HttpRequest bad = blob_request();
  const auto refused = sign_azure(bad, {AzureSharedKey{"account", Secret("not*base64")}}, example_time);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().find("not*base64"), std::string::npos);
}

TEST(CloudSignersTest, AzureDebugFormHidesSecrets) {
  for (const AzureCredential& credential :
       {AzureCredential{AzureSharedKey{"account", Secret("s3cret")}},
        AzureCredential{AzureSasToken{Secret("sig=s3cret")}},
        AzureCredential{AzureBearerToken{Secret("s3cret"), std::nullopt}}}) {
    EXPECT_EQ(credential.debug_text().find("s3cret"), std::string::npos);
  }
  const GoogleToken token{Secret("s3cret"), std::nullopt};
  EXPECT_EQ(token.debug_text().find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace qel::http

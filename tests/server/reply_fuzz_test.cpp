/*
 * Checks how judge_reply turns an HTTP status and a body into a returned record or a thrown
 * ApiError. A fixed table pins the error code, message and type for chosen replies. A seeded loop
 * then feeds it mutated replies and long runs of one byte, and checks that no other exception
 * comes out. Both tests call judge_reply directly, so no server takes part.
 */
#include <gtest/gtest.h>

#include <random>

#include "core_logic/api/api_error.hpp"
#include "core_logic/api/reply.hpp"

namespace tavelune::api {
namespace {

TEST(ReplyJudging, TableOfReplies) {
  struct Case {
    long status;
    std::string body;
    bool ok;
    // nullopt means the error must carry no code at all. Rows with ok set never reach the code and
    // message checks.
    std::optional<std::string> code;
    std::string message;
  };
  const Case cases[] = {
      {200, R"({"status":"success","x":1})", true, std::nullopt, ""},
      {200, R"({"status":"error","message":"Kuota habis"})", false, std::nullopt, "Kuota habis"},
      {200, R"({"status":"error","message":"Kuota habis","code":"quota"})", false, "quota", "Kuota habis"},
      {200, R"({"x":1})", false, std::nullopt, "HTTP 200"},
      {200, R"([1,2])", false, std::nullopt, "HTTP 200"},
      {200, R"("success")", false, std::nullopt, "HTTP 200"},
      {200, R"({"status":true})", false, std::nullopt, "HTTP 200"},
      {200, "", false, "bad_json", "Balasan server bukan JSON (HTTP 200)."},
      {200, R"({"status":"succ)", false, "bad_json", "Balasan server bukan JSON (HTTP 200)."},
      {500, "<html>oops</html>", false, "bad_json", "Balasan server bukan JSON (HTTP 500)."},
      {404, R"({"status":"success"})", false, std::nullopt, "HTTP 404"},
      {401, R"({})", false, "unauthorized", "Token tidak valid."},
      {401, R"({"message":"Perangkat dihapus","code":"revoked"})", false, "revoked", "Perangkat dihapus"},
      {200, R"({"status":"error","message":42})", false, std::nullopt, "42"},
      {200, std::string(100000, '[') + std::string(100000, ']'), false, "bad_json", "Balasan server bukan JSON (HTTP 200)."},
  };
  for (const auto& tc : cases) {
    // Both ways out are checked: a refused row that returns fails in the try part, and a good row
    // that throws fails in the catch part.
    try {
      Record r = judge_reply(tc.status, tc.body);
      EXPECT_TRUE(tc.ok) << tc.body.substr(0, 60);
    } catch (const ApiError& e) {
      EXPECT_FALSE(tc.ok) << tc.body.substr(0, 60);
      EXPECT_EQ(e.code, tc.code) << tc.body.substr(0, 60);
      EXPECT_EQ(e.message(), tc.message) << tc.body.substr(0, 60);
      EXPECT_EQ(e.status_code, tc.status);
      // The pointer form of dynamic_cast gives null on a mismatch, so this demands AuthError for
      // 401, even when the server sent its own code, and for no other status.
      EXPECT_EQ(dynamic_cast<const AuthError*>(&e) != nullptr, tc.status == 401);
    }
  }
}

// Random bodies, mutated replies and garbage: every outcome is a reply or an
// ApiError, never another exception or a crash; a reply judged a success came
// with a status below 400 (here: 200 or 201) and is an object that says "success".
TEST(ReplyJudging, RandomBodiesNeverEscapeAsOtherErrors) {
  // A fixed seed repeats the same bodies on every run, so a failure can be reproduced.
  std::mt19937 rng(20261215);
  const std::string seeds[] = {R"({"status":"success","device":{"harga_sesi":"25000"},"commands":"x"})",
                               R"({"status":"error","message":null,"code":[1]})", R"([{"status":"success"}])",
                               R"({"status":"success","payment":{"payment_id":1e400}})"};
  const char alphabet[] = "{}[]\":,0123456789.eE+-truefalsnul \\u00ff\x01\xc3\xa9";
  int successes = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string body = seeds[rng() % 4];
    // 0 to 7 edits, so about one body in eight stays whole. The loop stops on an empty body
    // because rng() % 0 is undefined.
    const int edits = rng() % 8;
    for (int k = 0; k < edits && !body.empty(); ++k) {
      const std::size_t at = rng() % body.size();
      switch (rng() % 3) {
        // The - 1 keeps the array's terminating zero out of the draw.
        case 0: body[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
        case 1: body.erase(at, 1 + rng() % 4); break;
        default: body.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
      }
    }
    if (i % 500 == 0) body = std::string(1 << 20, static_cast<char>(rng()));   // a megabyte of garbage
    const long status = std::vector<long>{200, 201, 400, 401, 404, 500}[rng() % 6];
    try {
      const Record reply = judge_reply(status, body);
      ++successes;
      EXPECT_TRUE(status == 200 || status == 201) << status << " " << body.substr(0, 80);
      // This must stop the test on failure, since value() below needs an object.
      ASSERT_TRUE(reply.is_object()) << body.substr(0, 80);
      EXPECT_EQ(reply.value("status", Record()), "success") << body.substr(0, 80);
    } catch (const ApiError&) {
    } catch (const std::exception& e) {
      FAIL() << "escaped: " << e.what() << " for " << body.substr(0, 80);
    }
  }
  // Untouched copies of the first seed with status 200 or 201 alone give about 5000 / 4 / 3 / 8 =
  // 52; edited ones that still parse add to that.
  EXPECT_GT(successes, 50);   // the mutations leave enough real replies to check
}

}  // namespace
}  // namespace tavelune::api

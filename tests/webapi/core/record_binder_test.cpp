// Reading reply values and records by field lists: the conversions cell by cell, structure
// access, guards, and records that travel through a boost::any.

#include "webapi/core/record_binder.h"

#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "net/api_reply.h"

namespace {

struct oa_binder_user {
  std::string id;
  std::string name;
};

constexpr auto fields(const oa_binder_user*) {
  using namespace qx::utils;
  return std::make_tuple(field("id", &oa_binder_user::id), field("name", &oa_binder_user::name));
}

struct oa_binder_entry {
  std::string id;
  int level = 0;
  std::vector<std::string> tags;
};

constexpr auto fields(const oa_binder_entry*) {
  using namespace qx::utils;
  return std::make_tuple(field("id", &oa_binder_entry::id), field("level", &oa_binder_entry::level),
                         list("tags", &oa_binder_entry::tags));
}

struct oa_binder_record {
  oa_result_header header;
  std::string total;
  bool flag = false;
  double ratio = 0.0;
  oa_binder_user user;
  std::vector<oa_binder_entry> entries;
  std::map<std::string, oa_binder_user> by_id;
  std::string course;
};

// Declared in another order than read: the list says the reading order.
constexpr auto fields(const oa_binder_record*) {
  using namespace qx::utils;
  using R = oa_binder_record;
  return std::make_tuple(list("entries", &R::entries), field("total", &R::total), field("flag", &R::flag),
                         field("ratio", &R::ratio), embedded("user", &R::user).when(When::has_size),
                         map_by("users", &R::by_id, &oa_binder_user::id).when(When::nonempty_array),
                         within("data", within("types", field("course", &R::course))).when(When::not_empty));
}

}  // namespace

namespace qx::utils {
namespace {

Json::Value value_of(const std::string& literal) {
  Json::Value root;
  EXPECT_TRUE(parse_reply_json("[" + literal + "]", root)) << literal;
  return root[0];
}

Json::Value document(const std::string& text) {
  Json::Value root;
  EXPECT_TRUE(parse_reply_json(text, root)) << text;
  return root;
}

// What a conversion makes of a value: its result as text, or "fails".
template <class M, class Show>
std::string outcome(Conversion<M> convert, const std::string& literal, Show show) {
  M out{};
  try {
    convert(value_of(literal), out);
  } catch (const ReplyShapeError&) {
    return "fails";
  }
  return show(out);
}

std::string shown(const std::string& s) { return s; }
std::string shown(int i) { return std::to_string(i); }
std::string shown(unsigned u) { return std::to_string(u); }
std::string shown(bool b) { return b ? "true" : "false"; }
std::string shown(double d) {
  std::ostringstream out;
  out << d;
  return out.str();
}
std::string shown(int64_t i) { return std::to_string(i); }
std::string shown(uint64_t u) { return std::to_string(u); }
std::string shown(float f) { return shown(static_cast<double>(f)); }

template <class M>
void expect_table(const char* name, Conversion<M> convert,
                  std::initializer_list<std::pair<const char*, const char*>> cells) {
  for (const auto& [literal, expected] : cells)
    EXPECT_EQ(outcome<M>(convert, literal, [](const M& m) { return shown(m); }), expected)
        << name << " of " << literal;
}

TEST(Conversions, EveryCellOfTheTable) {
  expect_table<std::string>("text", read_text,
                            {{"null", ""},
                             {"15", "15"},
                             {"-15", "-15"},
                             {"18446744073709551615", "18446744073709551615"},
                             {"2.5", "2.5"},
                             {"2.0", "2"},
                             {"0.1", "0.1"},
                             {"1e20", "1e+20"},
                             {"3e10", "30000000000"},
                             {"\"12\"", "12"},
                             {"\"\"", ""},
                             {"true", "true"},
                             {"false", "false"},
                             {"[]", "fails"},
                             {"{}", "fails"},
                             {"[1]", "fails"}});
  expect_table<int>("int", read_int,
                    {{"null", "0"},
                     {"15", "15"},
                     {"-2147483648", "-2147483648"},
                     {"2147483647", "2147483647"},
                     {"2147483648", "fails"},
                     {"-2147483649", "fails"},
                     {"18446744073709551615", "fails"},
                     {"7.9", "7"},
                     {"-7.9", "-7"},
                     {"3.9", "3"},
                     {"3e10", "fails"},
                     {"\"12\"", "fails"},
                     {"true", "1"},
                     {"false", "0"},
                     {"[]", "fails"},
                     {"{\"a\":1}", "fails"}});
  expect_table<unsigned>("uint", read_uint,
                         {{"null", "0"},
                          {"4294967295", "4294967295"},
                          {"4294967296", "fails"},
                          {"-1", "fails"},
                          {"7.9", "7"},
                          {"-0.5", "fails"},
                          {"\"2\"", "fails"},
                          {"true", "1"},
                          {"{}", "fails"}});
  expect_table<bool>("bool", read_bool,
                     {{"null", "false"},
                      {"0", "false"},
                      {"1", "true"},
                      {"-3", "true"},
                      {"18446744073709551615", "true"},
                      {"0.0", "false"},
                      {"0.5", "true"},
                      {"true", "true"},
                      {"\"1\"", "fails"},
                      {"[]", "fails"},
                      {"{}", "fails"}});
  expect_table<double>("double", read_double,
                       {{"null", "0"},
                        {"5", "5"},
                        {"0.5", "0.5"},
                        {"true", "1"},
                        {"false", "0"},
                        {"\"0.5\"", "fails"},
                        {"[]", "fails"}});
}

TEST(Conversions, TextBasedNumbersAndFlags) {
  expect_table<int>("atoi", read_atoi,
                    {{"12", "12"},
                     {"\"12\"", "12"},
                     {"12.9", "12"},
                     {"\"12px\"", "12"},
                     {"\"  -5 x\"", "-5"},
                     {"\"+7\"", "7"},
                     {"\"5 abc\"", "5"},
                     {"\"abc\"", "0"},
                     {"null", "0"},
                     {"true", "0"},
                     {"\"99999999999\"", "2147483647"},
                     {"\"-99999999999\"", "-2147483648"},
                     {"{}", "fails"}});
  expect_table<float>("atoi float", read_atoi_float, {{"\"245.8\"", "245"}, {"245.8", "245"}});
  expect_table<int64_t>("atoi wide", read_atoi_wide, {{"\"123\"", "123"}, {"\"99999999999\"", "2147483647"}});
  expect_table<int64_t>("int wide", read_int_wide, {{"-5", "-5"}, {"\"5\"", "fails"}});
  expect_table<int64_t>("int64 text", read_int64_text,
                        {{"\"-9000000000\"", "-9000000000"}, {"12", "12"}, {"\"12.5\"", "0"}, {"\" 12\"", "0"}});
  expect_table<uint64_t>("uint64 text", read_uint64_text,
                         {{"\"5000000000\"", "5000000000"}, {"\"x1\"", "0"}, {"\"-1\"", "0"}, {"[]", "fails"}});
  expect_table<bool>("is 1", read_is_one, {{"1", "true"}, {"2", "false"}, {"true", "true"}, {"\"1\"", "fails"}});
  expect_table<std::string>("int as text", read_int_as_text, {{"25", "25"}, {"25.7", "25"}, {"\"25\"", "fails"}});
}

TEST(StructureAccess, MembersElementsSizesAndEmptiness) {
  const Json::Value object = document(R"({"a":1,"b":[1,2],"c":{}})");
  EXPECT_EQ(member_of(object, "a").asInt(), 1);
  EXPECT_TRUE(member_of(object, "missing").isNull());
  EXPECT_TRUE(member_of(Json::Value(), "a").isNull()) << "null behaves as an empty object";
  EXPECT_THROW(member_of(value_of("[1]"), "a"), ReplyShapeError);
  EXPECT_THROW(member_of(value_of("\"x\""), "a"), ReplyShapeError);
  EXPECT_THROW(member_of(value_of("5"), "a"), ReplyShapeError);
  EXPECT_EQ(element_of(object["b"], 1).asInt(), 2);
  EXPECT_TRUE(element_of(object["b"], 5).isNull());
  EXPECT_TRUE(element_of(Json::Value(), 0).isNull());
  EXPECT_THROW(element_of(object, 0), ReplyShapeError);
  EXPECT_EQ(size_of(object), 3u);
  EXPECT_EQ(size_of(value_of("\"abc\"")), 0u);
  EXPECT_EQ(size_of(value_of("7")), 0u);
  for (const char* empty : {"null", "[]", "{}"}) EXPECT_TRUE(is_empty_value(value_of(empty))) << empty;
  for (const char* full : {"0", "false", "\"\"", "[0]", "{\"a\":null}"}) EXPECT_FALSE(is_empty_value(value_of(full))) << full;
}

TEST(RecordReading, ListKeysOfEveryKind) {
  const struct {
    const char* entries;
    size_t count;  // entries appended
    bool fails;
  } cases[] = {
      {"null", 0, false},        {"[]", 0, false},           {"{}", 0, false},
      {"\"text\"", 0, false},    {"5", 0, false},            {"true", 0, false},
      {"{\"a\":{\"id\":\"1\"}}", 0, true},                   {"[{\"id\":\"1\"},{\"id\":\"2\"}]", 2, false},
      {"[{\"id\":\"1\"},\"x\"]", 1, true},                   {"[{\"id\":\"1\"},null]", 2, false},
  };
  for (const auto& c : cases) {
    oa_binder_record record;
    const std::string reply = std::string(R"({"total":"t","entries":)") + c.entries + "}";
    bool failed = false;
    try {
      read_record(document(reply), record);
    } catch (const ReplyShapeError&) {
      failed = true;
    }
    EXPECT_EQ(failed, c.fails) << reply;
    EXPECT_EQ(record.entries.size(), c.count) << reply;
    EXPECT_EQ(record.total, c.fails ? "" : "t") << "the list is read first: " << reply;
  }
}

TEST(RecordReading, GuardsEmbeddedRecordsMapsAndNestedScopes) {
  const struct {
    const char* reply;
    const char* user_name;
    size_t users;
    const char* course;
    bool fails;
  } cases[] = {
      {R"({"user":{"id":"1","name":"n"}})", "n", 0, "kept", false},
      {R"({"user":{}})", "kept", 0, "kept", false},
      {R"({"user":"text"})", "kept", 0, "kept", false},
      {R"({"user":[1]})", "kept", 0, "kept", true},
      {R"({"users":[{"id":"7","name":"a"},{"id":"3"},{"id":"7","name":"b"}]})", "kept", 2, "kept", false},
      {R"({"users":{"7":{"id":"7"}}})", "kept", 0, "kept", false},
      {R"({"users":[{"id":"1"},2]})", "kept", 1, "kept", true},
      {R"({"data":{"types":{"course":"c"}}})", "kept", 0, "c", false},
      {R"({"data":{}})", "kept", 0, "kept", false},
      {R"({"data":{"id":"1"}})", "kept", 0, "", false},
      {R"({"data":"x"})", "kept", 0, "kept", true},
  };
  for (const auto& c : cases) {
    oa_binder_record record;
    record.user.name = "kept";
    record.course = "kept";
    bool failed = false;
    try {
      read_record(document(c.reply), record);
    } catch (const ReplyShapeError&) {
      failed = true;
    }
    EXPECT_EQ(failed, c.fails) << c.reply;
    EXPECT_EQ(record.user.name, c.user_name) << c.reply;
    EXPECT_EQ(record.by_id.size(), c.users) << c.reply;
    EXPECT_EQ(record.course, c.course) << c.reply;
  }
  oa_binder_record record;
  read_record(document(R"({"users":[{"id":"7","name":"a"},{"id":"3"},{"id":"7","name":"b"}]})"), record);
  EXPECT_EQ(record.by_id.begin()->first, "3");
  EXPECT_EQ(record.by_id["7"].name, "a") << "the first element with a key wins";
}

TEST(RecordReading, ListsKeepOnlyTheElementsTheirFieldSays) {
  struct oa_named {
    oa_result_header header;
    std::vector<oa_binder_user> users;
  };
  const auto reading = std::make_tuple(list("users", &oa_named::users).when(When::nonempty_array).only_with("name"));
  const struct {
    const char* reply;
    size_t users;
    bool fails;
  } cases[] = {
      {R"({"users":[{"name":"a"},{"id":"no name"},{"name":null},{"name":""},null]})", 2, false},
      {R"({"users":{"a":{"name":"x"}}})", 0, false},
      {R"({"users":[{"name":"a"},5,{"name":"b"}]})", 1, true},
  };
  for (const auto& c : cases) {
    oa_named record;
    bool failed = false;
    try {
      read_fields(document(c.reply), record, reading);
    } catch (const ReplyShapeError&) {
      failed = true;
    }
    EXPECT_EQ(failed, c.fails) << c.reply;
    EXPECT_EQ(record.users.size(), c.users) << c.reply;
  }
}

// An element is read only when its JSON passes; one read whole is kept only when it passes.
bool admitted(const Json::Value& element) { return member_of(element, "state").asString() == "normal"; }
bool kept(const oa_binder_user& user) { return !user.id.empty(); }

TEST(RecordReading, ListsAdmitElementsBeforeAndKeepThemAfterReading) {
  struct oa_filtered {
    oa_result_header header;
    std::vector<oa_binder_user> users;
  };
  const auto reading = std::make_tuple(list("users", &oa_filtered::users).admit_if(admitted).keep_if(kept));
  oa_filtered record;
  read_fields(document(R"({"users":[{"state":"normal","id":"1"},{"state":"Normal","id":{"bad":1}},
                                    {"state":"normal"},{"state":"normal","id":"4","name":"n"}]})"),
              record, reading);
  ASSERT_EQ(record.users.size(), 2u) << "the second is never read, the third is read and dropped";
  EXPECT_EQ(record.users[0].id, "1");
  EXPECT_EQ(record.users[1].name, "n");
  EXPECT_THROW(read_fields(document(R"({"users":[{"state":"normal","name":[1]}]})"), record, reading), ReplyShapeError);
  EXPECT_EQ(record.users.size(), 2u);
}

TEST(RecordCopies, ARecordWithListsAndAnEmbeddedRecordTravelsByValue) {
  oa_binder_record record;
  read_record(document(R"({"total":"2","flag":true,"ratio":0.5,"user":{"id":"u","name":"n"},
                           "entries":[{"id":"a","level":1,"tags":["x","y"]},{"id":"b","level":2}],
                           "users":[{"id":"k","name":"v"}]})"),
              record);
  record.header.code = 0;
  record.header.type = "type";
  boost::any carried(record);
  {
    oa_binder_record& copy = *boost::any_cast<oa_binder_record>(&carried);
    EXPECT_EQ(copy.entries.size(), 2u);
    EXPECT_EQ(copy.entries[0].tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(copy.user.name, "n");
    EXPECT_EQ(copy.by_id.at("k").name, "v");
    EXPECT_EQ(copy.header.type, "type");
    copy.entries[0].tags.push_back("z");
    copy.entries.pop_back();
    copy.user.name = "changed";
    copy.by_id.clear();
    copy.header.type = "changed";
  }
  carried = boost::any();
  EXPECT_EQ(record.entries.size(), 2u);
  EXPECT_EQ(record.entries[0].tags.size(), 2u);
  EXPECT_EQ(record.entries[1].level, 2);
  EXPECT_EQ(record.user.name, "n");
  EXPECT_EQ(record.by_id.size(), 1u);
  EXPECT_EQ(record.header.type, "type");
  EXPECT_EQ(record.total, "2");
  EXPECT_TRUE(record.flag);
  EXPECT_EQ(record.ratio, 0.5);
}

TEST(RecordCopies, ADefaultRecordHasEveryScalarSet) {
  const oa_result_header header;
  EXPECT_EQ(header.code, 0);
  const boost::any carried{oa_binder_record()};
  const oa_binder_record& copy = boost::any_cast<const oa_binder_record&>(carried);
  EXPECT_EQ(copy.header.code, 0);
  EXPECT_FALSE(copy.flag);
  EXPECT_EQ(copy.ratio, 0.0);
  EXPECT_TRUE(copy.entries.empty());
}

}  // namespace
}  // namespace qx::utils

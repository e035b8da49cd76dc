#include "zozodi/api/JsonText.h"

#include "zozodi/base/JsonReader.h"

#include <memory>
#include <sstream>

namespace zozodi {

bool parseJsonText(std::string_view text, Json::Value& value) { return readJsonText(text, value); }

namespace {

// One writer and its stream per thread, made once: a writer's settings and
// a stream's locale cost more to build than a short reply to write.
struct ThreadWriter {
    std::unique_ptr<Json::StreamWriter> writer;
    std::ostringstream out;
};

std::unique_ptr<Json::StreamWriter> newCompactWriter() {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
}

}  // namespace

std::string compactJsonText(const Json::Value& value) {
    thread_local ThreadWriter t;
    if (!t.writer) t.writer = newCompactWriter();
    t.out.str(std::string());
    t.out.clear();
    try {
        t.writer->write(value, &t.out);
    } catch (...) {
        // A writer stopped halfway keeps its indentation state: start over
        // with a new one next time.
        t.writer.reset();
        throw;
    }
    return t.out.str();
}

}  // namespace zozodi

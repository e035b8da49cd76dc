/*
 * Reads, writes and checks the routing-graph descriptor in JSON metadata. It has two vectors,
 * vertices and edges, each with first-page, last-page, count and page-size as unsigned 32-bit
 * numbers. Reading fills a local descriptor and copies it to out only when both vectors parse, so
 * out is left as it was on failure, with the first error in error. Checking is a separate call: it
 * tests each vector against the file's page count and the records per page, then rejects vertex
 * and edge page ranges that overlap.
 */
#include "navcore/store2/routing_graph_format.h"

#include "navcore/store2/db_format.h"

namespace navcore {
namespace {

const char* const vector_names[] = {"vertices", "edges"};
// The order must match the field pointer and value arrays in read_vector and vector_json.
const char* const field_names[] = {"first-page", "last-page", "count", "page-size"};

bool read_field(const Json::Value& object, const char* vector, const char* field, uint32_t& out, std::string& error) {
    const Json::Value& value = object[field];
    if (!value.isUInt()) {
        // Messages read like "edges.count missing" or "vertices.first-page is not a 32-bit
        // unsigned number".
        error = std::string(vector) + "." + field + (value.isNull() ? " missing" : " is not a 32-bit unsigned number");
        return false;
    }
    out = value.asUInt();
    return true;
}

bool read_vector(const Json::Value& graph, const char* name, Graph_vector_desc& out, std::string& error) {
    const Json::Value& v = graph[name];
    if (!v.isObject()) {
        error = std::string(name) + (v.isNull() ? " missing" : " is not an object");
        return false;
    }
    uint32_t* fields[] = {&out.first_page, &out.last_page, &out.count, &out.page_size};
    for (int i = 0; i < 4; ++i)
        if (!read_field(v, name, field_names[i], *fields[i], error)) return false;
    return true;
}

Json::Value vector_json(const Graph_vector_desc& d) {
    Json::Value v(Json::objectValue);
    const uint32_t values[] = {d.first_page, d.last_page, d.count, d.page_size};
    for (int i = 0; i < 4; ++i) v[field_names[i]] = Json::UInt(values[i]);
    return v;
}

// Page indexes [first, last] of a vector, or why it has none that fit.
std::string check_vector(const char* name, const Graph_vector_desc& d, uint32_t per_page, uint32_t page_count,
                         uint32_t& first, uint32_t& last) {
    first = last = 0;
    std::string prefix = std::string(name) + ": ";
    // Any page size other than the graph page size is rejected.
    if (d.page_size != graph_page_size) return prefix + "page size " + std::to_string(d.page_size) + " is not 8192";
    // An empty vector must name page 0 as both its first and last page.
    if (d.count == 0) {
        if (d.first_page != 0 || d.last_page != 0) return prefix + "an empty vector names pages";
        return {};
    }
    // References with the high bit set, or with another external database index, are refused.
    for (uint32_t ref : {d.first_page, d.last_page})
        if (ref >> 31 != 0 || page_ref_ext_db_index(ref) != default_ext_db_index)
            return prefix + "a page reference names another database";
    first = page_ref_page_index(d.first_page);
    last = page_ref_page_index(d.last_page);
    // Page index 0 is never a valid start, and the range must run forward.
    if (first == 0 || first > last) return prefix + "bad page range";
    if (last > page_count || last >= (1u << 24)) return prefix + "pages beyond the end of the file";
    // Capacity is counted in 64 bits. Example: pages 5 to 6 with 100 records per page hold 200, so
    // a count of 250 fails.
    if (uint64_t(last - first + 1) * per_page < d.count)
        return prefix + std::to_string(d.count) + " records do not fit " + std::to_string(last - first + 1) +
               " pages";
    return {};
}

}  // namespace

Graph_descriptor_status read_routing_graph_descriptor(const Json::Value& metadata, Routing_graph_descriptor& out,
                                                      std::string& error) {
    // Missing metadata or a missing member counts as absent, which is kept apart from malformed.
    if (!metadata.isObject() || !metadata.isMember(routing_graph_member)) return Graph_descriptor_status::absent;
    const Json::Value& graph = metadata[routing_graph_member];
    if (!graph.isObject()) {
        error = "not an object";
        return Graph_descriptor_status::malformed;
    }
    Routing_graph_descriptor d;
    if (!read_vector(graph, vector_names[0], d.vertices, error) || !read_vector(graph, vector_names[1], d.edges, error))
        return Graph_descriptor_status::malformed;
    out = d;
    return Graph_descriptor_status::present;
}

Json::Value routing_graph_descriptor_json(const Routing_graph_descriptor& d) {
    Json::Value v(Json::objectValue);
    v[vector_names[0]] = vector_json(d.vertices);
    v[vector_names[1]] = vector_json(d.edges);
    return v;
}

std::string check_routing_graph_descriptor(const Routing_graph_descriptor& d, uint32_t page_count) {
    uint32_t vf, vl, ef, el;
    std::string error = check_vector(vector_names[0], d.vertices, Vertex_layout::per_page, page_count, vf, vl);
    // Edges are checked only if vertices pass, so the error names the first failing vector.
    if (error.empty()) error = check_vector(vector_names[1], d.edges, Edge_layout::per_page, page_count, ef, el);
    if (!error.empty()) return error;
    // The router writes time factors into edge pages in memory: a vertex
    // page that is also an edge page would read them as vertex data.
    if (d.vertices.count && d.edges.count && vf <= el && ef <= vl) return "vertex and edge pages overlap";
    return {};
}

}  // namespace navcore

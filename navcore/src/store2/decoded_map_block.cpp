/*
 * Decodes one map block page into a Map_block whose paths, segments, names and links are all
 * allocated in the block's memory region. decode_map_block checks the page's list table. For each
 * list it sets the layer and feeds the list's records through a Path_record_reader into
 * Block_decoder, which receives a begin, entry, part and point callbacks, and an end for each
 * record. Each record becomes a point or path node pushed on the front of a chain, and finish
 * reverses the chain so paths keep their file order. Name records built from shared entries are
 * cached by page and offset, so later paths reuse the same record.
 */
#include "navcore/store2/decoded_map_block.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "navcore/store2/map_block.h"
#include "navcore/store2/obj_id_translator.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_record_reader.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {

// The low two bits of word_ tag it: 0 is empty, 1 is a single item pointer, 2 is a pointer to a
// Node chain. Item and Node pointers therefore need their two low bits clear. Example: the first
// push stores item|1. The second moves that item into a node with no next, puts a node for the new
// item in front of it, and stores node|2. Nodes live as long as the region.
void Compressed_ptr_slist::push_front(const void* item, Map_block_memory_region& region) {
    auto make_node = [&](const void* p, Node* next) {
        auto* node = static_cast<Node*>(region.allocate(sizeof(Node), alignof(Node), 0, "compressed_ptr_slist::node"));
        node->next = next;
        node->item = p;
        return node;
    };
    if (word_ == 0) {
        word_ = reinterpret_cast<uintptr_t>(item) | 1;
        return;
    }
    Node* chain;
    if ((word_ & 3) == 1)
        chain = make_node(reinterpret_cast<const void*>(word_ & ~uintptr_t(3)), nullptr);
    else
        chain = reinterpret_cast<Node*>(word_ & ~uintptr_t(3));
    word_ = reinterpret_cast<uintptr_t>(make_node(item, chain)) | 2;
}

// The empty and single-item forms need no reversal. A chain is relinked in place and its new head
// is retagged with 2.
void Compressed_ptr_slist::reverse() {
    if ((word_ & 3) != 2) return;
    Node* n = reinterpret_cast<Node*>(word_ & ~uintptr_t(3));
    Node* reversed = nullptr;
    while (n) {
        Node* next = n->next;
        n->next = reversed;
        reversed = n;
        n = next;
    }
    word_ = reinterpret_cast<uintptr_t>(reversed) | 2;
}

namespace {

// The page goes in the high 32 bits and the offset in the low bits, so each (page, offset) pair
// gets its own key. Key 0 marks a ref without a page.
uint64_t entry_key(Page_id page, uint32_t offset) { return uint64_t(page) << 32 | offset; }

class Block_decoder final : public Path_record_consumer {
public:
    Block_decoder(Map_block& block, uint32_t slot, const Obj_id_translator& translator)
        : block_(block), region_(*block.region), slot_(slot), translator_(translator) {}

    // The layer id is built as a local id with the slot placed from bit 20 and translated to
    // global. Its low 12 bits are kept and shifted to bit 20 of each path header. Example: low
    // bits 0x005 give layer_bits_ 0x500000.
    void set_layer(uint32_t layer_index) {
        obj_id layer = translator_.to_global(make_layer_obj_id(layer_index, slot_ << 20));
        layer_bits_ = (obj_integral_value(layer) & 0xFFF) << 20;
    }

    // The paths were added in front.
    void finish() {
        const Block_path_base* reversed = nullptr;
        for (const Block_path_base* p = first_; p;) {
            const Block_path_base* next = p->next;
            const_cast<Block_path_base*>(p)->next = reversed;
            reversed = p;
            p = next;
        }
        block_.paths = reversed;
    }

    // The header holds the page offset in bits 0-12, the kind in bits 13-14 and the layer from bit
    // 20; hier_link_entry later fills bits 16-19. Per-record state is reset here because one
    // decoder serves every record of the block.
    bool begin(const Path_record_header& h) override {
        kind_ = h.kind;
        uint32_t header = (obj_page_offset(h.id) & 0x1FFF) | (h.kind & 3) << 13 | layer_bits_;
        if (kind_ == path_kind_point) {
            // Placement new into the region; nothing here destroys these objects, and their memory
            // goes with the region.
            point_ = new (allocate(sizeof(Block_path_point), alignof(Block_path_point), "path_point")) Block_path_point;
            path_ = nullptr;
            base_ = point_;
        } else {
            path_ = new (allocate(sizeof(Block_path), alignof(Block_path), "path")) Block_path;
            point_ = nullptr;
            base_ = path_;
        }
        base_->header = header;
        names_.clear();
        link_ = {};
        has_link_ = false;
        segment_ = nullptr;
        return true;
    }

    void network_attributes(const Path_network_attributes& net) override { net_ = net; }

    Entry_action entry_action(uint32_t kind) override {
        return kind == path_entry_name || kind == path_entry_hier_link ? Entry_action::parse : Entry_action::skip;
    }

    void name_entry(const Path_entry_ref& ref, const Path_name_entry& entry) override {
        Pending_name name;
        // A ref without a page gets key 0, and build_names never caches a record under key 0.
        name.key = ref.page ? entry_key(ref.page, ref.offset) : 0;
        // A shared entry already decoded reuses its record, and its fields are not copied again.
        if (ref.shared) {
            auto it = shared_.find(name.key);
            if (it != shared_.end()) {
                name.shared = it->second;
                names_.push_back(name);
                return;
            }
        }
        name.a = entry.kind;
        name.b = entry.b;
        name.language = entry.language;
        name.name_class = entry.name_class;
        // The text is copied with its terminating zero into the region so it outlives entry.
        auto* text = static_cast<char*>(allocate(entry.text.size() + 1, 1, "name"));
        std::memcpy(text, entry.text.c_str(), entry.text.size() + 1);
        name.text = text;
        names_.push_back(name);
    }

    void hier_link_entry(const Path_entry_ref&, const Path_hier_link_entry& link) override {
        has_link_ = true;
        link_.hier_obj = link.hier_obj;
        link_.roles = link.flags & 3;
        link_.tags = link.tags;
        // The flag bits above the two role bits are capped at 15 and stored in header bits 16-19,
        // replacing any earlier value. Example: flags 0x4B gives 0x4B >> 2 = 18, which is stored
        // as 15.
        base_->header = (base_->header & ~(0xFu << 16)) | std::min(link.flags >> 2, 15u) << 16;
    }

    // A point record has no segments. The open part is closed first, so each part is pushed when
    // the next one begins or at end.
    void begin_part(obj_id, uint32_t kind, uint32_t, uint32_t points_to_reserve) override {
        if (kind_ == path_kind_point) return;
        end_part();
        segment_kind_ = kind;
        // The floor of 1 keeps the doubling in point() growing from a nonzero capacity.
        capacity_ = std::max(points_to_reserve, 1u);
        count_ = 0;
        segment_ = new_segment(capacity_);
    }

    void point(int32_t x, int32_t y, uint32_t) override {
        // A point record keeps only the last x and y it receives.
        if (kind_ == path_kind_point) {
            point_->x = x;
            point_->y = y;
            return;
        }
        // Growth copies the points into a new segment of twice the size, and the old segment stays
        // unused in the region. Example: a reserve of 2 makes the third point allocate room for 4
        // and copy 2.
        if (count_ == capacity_) {
            // The count in the file was not trusted for the first size.
            void* bigger = new_segment(capacity_ * 2);
            std::memcpy(points_of(bigger), points_of(segment_), count_ * sizeof(Map_point));
            segment_ = bigger;
            capacity_ *= 2;
        }
        points_of(segment_)[count_++] = {x, y};
        path_->box.widen(x, y);
    }

    // The order matters: close the last part, build the names, reverse the parts that push_front
    // stored backwards, then push the path on the chain.
    void end() override {
        end_part();
        build_names();
        if (path_) path_->parts.reverse();
        base_->next = first_;
        first_ = base_;
    }

private:
    struct Pending_name {
        uint64_t key = 0;
        uint32_t a = 0, b = 0, language = 0xFFFFFFFF, name_class = 0;
        const char* text = nullptr;
        const Block_path_hier_link* shared = nullptr;
    };
    struct Link {
        obj_id hier_obj = invalid_obj_id;
        uint32_t roles = 0;
        std::vector<uint32_t> tags;
    };

    void* allocate(size_t n, size_t alignment, const char* type) { return region_.allocate(n, alignment, 0, type); }

    obj_id global(Obj_type type, uint32_t number) const {
        return translator_.to_global(make_integral_obj_id(type, slot_, number));
    }

    size_t segment_header() const {
        return kind_ == path_kind_network ? sizeof(Block_network_segment) : sizeof(Block_path_segment);
    }
    // Points start right after the segment header, whose size depends on whether the record is a
    // network path.
    Map_point* points_of(void* segment) const {
        return reinterpret_cast<Map_point*>(static_cast<char*>(segment) + segment_header());
    }
    // Network segments are 8-aligned and others 4-aligned, and each is sized for its header plus
    // capacity points.
    void* new_segment(uint32_t capacity) {
        bool network = kind_ == path_kind_network;
        size_t bytes = segment_header() + sizeof(Map_point) * size_t(capacity);
        return allocate(bytes, network ? 8 : 4, network ? "path_network_segment" : "path_segment");
    }

    void end_part() {
        if (!segment_) return;
        // The kind goes in the low 4 bits and the point count from bit 4. Example: kind 3 with 10
        // points gives 0xA3.
        uint32_t kind_count = (segment_kind_ & 0xF) | count_ << 4;
        if (kind_ == path_kind_network) {
            auto* s = static_cast<Block_network_segment*>(segment_);
            using N = Path_network_attributes;
            s->kind_count = kind_count;
            s->link_a_forward = (uint32_t(net_.link_a) & 0xFFFFFF) | (net_.forward_value & 0xFF) << 24;
            s->link_b_backward = (uint32_t(net_.link_b) & 0xFFFFFF) | (net_.backward_value & 0xFF) << 24;
            s->word3 = 0x3FFF | 0x3FFFu << 14 | (N::field(net_.bits, 0, 4) & 7) << 28;
            s->word4 = N::field(net_.bits, 21, 13) << 3 | (N::field(net_.bits, 12, 5) & 0xF) << 16 |
                       N::field(net_.bits, 17, 4) << 20 | N::field(net_.bits, 8, 4) << 24;
            s->value_pair[0] = s->value_pair[1] = 0;
            s->network_id = net_.network_id;
        } else {
            static_cast<Block_path_segment*>(segment_)->kind_count = kind_count;
        }
        path_->parts.push_front(segment_, region_);
        segment_ = nullptr;
    }

    // Builds a link record with room for at least one tag. Name fields come from the shared record
    // when there is one, else from the pending name, else are empty. Roles, tags and the hier
    // object always come from the current path's link. The tag count in header bits 16-31 is
    // capped at 0xFFFF.
    const Block_path_hier_link* new_record(const Pending_name* name) {
        size_t tags = link_.tags.size();
        auto* r = static_cast<Block_path_hier_link*>(
            allocate(sizeof(Block_path_hier_link) + sizeof(obj_id) * std::max<size_t>(tags, 1), 8, "path_hier_link"));
        const Block_path_hier_link* shared = name ? name->shared : nullptr;
        uint32_t a = shared ? shared->header & 3 : name ? name->a & 3 : 0;
        uint32_t b = shared ? shared->header >> 10 & 7 : name ? name->b & 7 : 0;
        r->header = a | b << 10 | link_.roles << 13 | uint32_t(std::min<size_t>(tags, 0xFFFF)) << 16;
        r->text = shared ? shared->text : name ? name->text : nullptr;
        r->language = shared ? shared->language : name ? global(o_language, name->language) : invalid_obj_id;
        r->name_class = shared                          ? shared->name_class
                        : name && name->name_class != 0 ? global(o_nameclass, name->name_class - 1)
                                                        : invalid_obj_id;
        r->hier_obj = link_.hier_obj;
        for (size_t i = 0; i < std::min<size_t>(tags, 0xFFFF); ++i) r->tags()[i] = global(o_tag, link_.tags[i]);
        return r;
    }

    void build_names() {
        std::vector<const Block_path_hier_link*> records;
        for (const Pending_name& name : names_) {
            const Block_path_hier_link* s = name.shared;
            // A cached record is reused only when its link matches this path's. Otherwise a new
            // record is built and replaces the cache entry for that key.
            if (s && s->hier_obj == link_.hier_obj && s->roles() == link_.roles && s->tag_count() == link_.tags.size()) {
                records.push_back(s);
                continue;
            }
            const Block_path_hier_link* r = new_record(&name);
            records.push_back(r);
            if (name.key) shared_.insert_or_assign(name.key, r);
        }
        // A path with a link but no names still gets one record carrying the link.
        if (names_.empty() && has_link_) records.push_back(new_record(nullptr));
        // push_front reverses: add from the back to keep entry order.
        for (auto it = records.rbegin(); it != records.rend(); ++it) base_->names.push_front(*it, region_);
    }

    Map_block& block_;
    Map_block_memory_region& region_;
    uint32_t slot_;
    const Obj_id_translator& translator_;
    uint32_t layer_bits_ = 0;
    uint32_t kind_ = 0;
    Block_path_base* base_ = nullptr;
    Block_path* path_ = nullptr;
    Block_path_point* point_ = nullptr;
    Block_path_base* first_ = nullptr;
    Path_network_attributes net_;
    std::vector<Pending_name> names_;
    Link link_;
    bool has_link_ = false;
    void* segment_ = nullptr;
    uint32_t segment_kind_ = 0;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    std::unordered_map<uint64_t, const Block_path_hier_link*> shared_;
};

}  // namespace

// A block is returned even when the page is unusable; it then has no paths. The size is the lesser
// of the page's logical size and the pager's page size, so the view never reaches past the page.
Shared_ptr<Map_block> decode_map_block(Store2_pager& pager, Page_id page, const uint8_t* data,
                                       const Shared_ptr<Map_block_arena_pool>& pool,
                                       const Obj_id_translator& translator) {
    Shared_ptr<Map_block> block(new Map_block(page, pool));
    uint32_t slot = page_id_db_slot(page);
    uint32_t size = std::min(Store2_page(data).logical_size(), pager.page_size(slot));
    Map_block_page view(data, size);
    if (size < Map_block_fmt::list_table_offset || !view.valid()) {
        platform::log_printf("decode_map_block(%08x): list table does not fit the page", page);
        return block;
    }
    Map_rect r = view.rect();
    // min and max normalise a rectangle stored with its corners swapped.
    block->box = {std::min(r.min_x, r.max_x), std::min(r.min_y, r.max_y), std::max(r.min_x, r.max_x),
                  std::max(r.min_y, r.max_y)};
    block->network_id_base = view.network_id_base();
    Block_decoder decoder(*block, slot, translator);
    for (uint32_t i = 0; i < view.list_count(); ++i) {
        uint32_t start, finish;
        // A list whose window falls outside the paths area is logged and skipped, and the other
        // lists still decode.
        if (!view.list_window(i, start, finish)) {
            platform::log_printf("decode_map_block(%08x): list %u lies outside the paths area", page, i);
            continue;
        }
        decoder.set_layer(view.list_layer(i));
        Obj_page_source source(pager, page, start, finish, Record_window::map_block);
        Path_record_reader reader(source, true);
        Packed_reader& packed = reader.packed();
        // A list ends with a 0 header, at the end of its window, or with the
        // record that ran into the next page.
        while (packed.chunk_count() == 1 && packed.chunk_remaining() > 0 &&
               reader.read_record(decoder, view.list_layer(i))) {
        }
    }
    decoder.finish();
    // Runs after the last allocation of the decode.
    block->region->release_arena();
    return block;
}

}  // namespace navcore

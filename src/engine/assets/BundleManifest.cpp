// BundleManifest: validation, JSON form and the transitive dependency walk.
#include "engine/assets/BundleManifest.h"

#include <nlohmann/json.hpp>

#include <set>

namespace engine::assets {

namespace {
// Turns a JSON document into a checked list of bundles with a name index, and answers dependency
// queries from the two. Parse checks the shape of the document and collects the entries, then
// hands them to Create, which checks names and references and builds the index. The queries rely
// on that: each index value is a position in the bundle list, and each dependency name is present
// in the index. Serialize writes the form that Parse reads. The error texts spell these limits out
// in digits, so a change here must be made there too.
constexpr std::size_t kMaxNameLength = 1024;
constexpr std::size_t kMaxBundles = 100000;
}  // namespace

std::shared_ptr<BundleManifest> BundleManifest::Create(std::vector<ManifestBundle> bundles, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<BundleManifest> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    auto m = std::make_shared<BundleManifest>();
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const auto& n = bundles[i].name;
        if (n.empty()) return fail("bundle " + std::to_string(i) + " has an empty name");
        if (n.size() > kMaxNameLength) return fail("bundle " + std::to_string(i) + " has a name longer than 1024 bytes");
        // emplace refuses a key that is already present, so the index doubles as the duplicate
        // check. Positions stay valid when the vector is moved into the manifest below.
        if (!m->index_.emplace(n, i).second) return fail("bundle '" + n + "' is listed twice");
    }
    // Needs the complete index from the first loop, so that a bundle may depend on one listed
    // after it. Only direct self-dependency is refused; a cycle such as a to b to a passes, and
    // GetAllDependencies has to cope with it.
    for (const auto& b : bundles) {
        std::set<std::string> seen;
        for (const auto& d : b.dependencies) {
            if (d == b.name) return fail("bundle '" + b.name + "' depends on itself");
            if (!m->index_.count(d))
                return fail("bundle '" + b.name + "' depends on '" + d + "', which the manifest does not list");
            if (!seen.insert(d).second) return fail("bundle '" + b.name + "' lists dependency '" + d + "' twice");
        }
    }
    m->bundles_ = std::move(bundles);
    return m;
}

std::shared_ptr<BundleManifest> BundleManifest::Parse(std::span<const std::uint8_t> bytes, const std::string& where,
                                                      std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<BundleManifest> {
        if (error) *error = "manifest '" + where + "': " + why;
        return nullptr;
    };
    using nlohmann::json;
    // The last argument turns exceptions off: bad input yields a discarded value, which the next
    // line tests.
    json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object()) return fail("the document is not a JSON object");
    auto fmt = doc.find("format");
    if (fmt == doc.end() || !fmt->is_string() || fmt->get<std::string>() != kFormat)
        return fail(std::string("\"format\" is not \"") + kFormat + "\"");
    auto ver = doc.find("version");
    if (ver == doc.end() || !ver->is_number_integer()) return fail("\"version\" is missing or not an integer");
    if (ver->get<std::int64_t>() != kVersion)
        return fail("version " + ver->dump() + " is not supported (this build reads version 1)");
    auto list = doc.find("bundles");
    if (list == doc.end() || !list->is_array()) return fail("\"bundles\" is missing or not an array");
    // Checked before the reserve below, so an oversized list is refused before memory is set aside
    // for its entries.
    if (list->size() > kMaxBundles) return fail("more than 100000 bundles");
    std::vector<ManifestBundle> bundles;
    bundles.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        const std::string at = "bundle " + std::to_string(i);
        if (!e.is_object()) return fail(at + " is not an object");
        auto n = e.find("name");
        if (n == e.end() || !n->is_string()) return fail(at + " has no \"name\" text");
        ManifestBundle b;
        b.name = n->get<std::string>();
        auto deps = e.find("dependencies");
        // Dependencies and hash may both be absent, leaving an empty list and an empty text. When
        // present, they must have the right type.
        if (deps != e.end()) {
            if (!deps->is_array()) return fail(at + " ('" + b.name + "'): \"dependencies\" is not an array");
            for (const auto& d : *deps) {
                if (!d.is_string()) return fail(at + " ('" + b.name + "'): a dependency is not a text");
                b.dependencies.push_back(d.get<std::string>());
            }
        }
        auto h = e.find("hash");
        if (h != e.end()) {
            if (!h->is_string()) return fail(at + " ('" + b.name + "'): \"hash\" is not a text");
            b.hash = h->get<std::string>();
        }
        bundles.push_back(std::move(b));
    }
    std::string why;
    // Create reports into a local text so that fail can put the manifest's source in front of it.
    auto m = Create(std::move(bundles), &why);
    if (!m) return fail(why);
    return m;
}

std::string BundleManifest::Serialize() const {
    // The ordered variant keeps keys in insertion order, so equal manifests give equal text.
    nlohmann::ordered_json doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["bundles"] = nlohmann::ordered_json::array();
    for (const auto& b : bundles_) {
        nlohmann::ordered_json e;
        e["name"] = b.name;
        e["dependencies"] = b.dependencies;
        if (!b.hash.empty()) e["hash"] = b.hash;
        doc["bundles"].push_back(std::move(e));
    }
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character;
    // the default handler would throw.
    return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    out.reserve(bundles_.size());
    for (const auto& b : bundles_) out.push_back(b.name);
    return out;
}

std::vector<std::string> BundleManifest::GetDirectDependencies(const std::string& bundle) const {
    auto it = index_.find(bundle);
    return it == index_.end() ? std::vector<std::string>{} : bundles_[it->second].dependencies;
}

std::vector<std::string> BundleManifest::GetAllDependencies(const std::string& bundle) const {
    std::vector<std::string> out;
    auto root = index_.find(bundle);
    if (root == index_.end()) return out;
    // Iterative pre-order walk: no recursion depth to exhaust on a long chain.
    std::vector<bool> seen(bundles_.size(), false);
    // Marking the start as seen keeps it out of the result when a cycle leads back to it.
    seen[root->second] = true;
    // Each stack item is a bundle's position and the index of its next dependency to visit. With
    // a: [b, c] and b: [c, d], the walk emits b, c, d; when it returns to a, c is already seen and
    // is skipped.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{root->second, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const auto& deps = bundles_[node].dependencies;
        if (next >= deps.size()) {
            stack.pop_back();
            continue;
        }
        // Advances the counter inside the stack item itself, so the walk resumes after this
        // dependency. It must happen before emplace_back, which can move the stack's storage and
        // leave node and next dangling. The lookup cannot miss, because Create checked each
        // dependency.
        const std::size_t d = index_.at(deps[next++]);
        if (seen[d]) continue;
        seen[d] = true;
        out.push_back(bundles_[d].name);
        stack.emplace_back(d, 0);
    }
    return out;
}

std::string BundleManifest::GetBundleHash(const std::string& bundle) const {
    auto it = index_.find(bundle);
    return it == index_.end() ? std::string{} : bundles_[it->second].hash;
}

}  // namespace engine::assets

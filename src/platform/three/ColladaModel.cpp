/*
 * Turns a COLLADA document into a tree of nodes with meshes, bones and materials. Loading first
 * empties the model, then checks the counts the XML declares, lets Assimp parse it, and copies the
 * result through Builder into structures of this program. The Assimp scene belongs to the importer
 * inside load(), so nothing may keep a pointer into it. The new tree and its materials are
 * attached only after the last step that can fail, which is what leaves a rejected document
 * without a trace in the model.
 */
#include "platform/three/ColladaModel.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/three/BitmapMaterial.h"
#include "platform/three/ColorMaterial.h"

namespace rt {

namespace {

// sceneNode() finds the loaded tree by this name and load() uses it to remove the old one, so the
// root must be created with it.
constexpr const char* SCENE_NODE = "COLLADA_Scene";

// Assimp ends its messages with a line break; stripping it leaves one plain line per entry. The
// vector is held by reference and must outlive the stream.
class WarningStream : public Assimp::LogStream {
  public:
    explicit WarningStream(std::vector<std::string>& out) : out_(out) {}
    void write(const char* message) override {
        std::string m(message ? message : "");
        while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) {
            m.pop_back();
        }
        out_.push_back(std::move(m));
    }

  private:
    std::vector<std::string>& out_;
};

// Listens to the reader's warnings and errors for the life of one read.
class LogCapture {
  public:
    explicit LogCapture(std::vector<std::string>& out) : stream_(out) {
        // Assimp's logger is one object for the whole process, so two captures must not overlap.
        // The final 0 asks for no default streams, leaving the attached one as the only output.
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        Assimp::DefaultLogger::get()->attachStream(&stream_,
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
    }
    ~LogCapture() {
        // The logger deletes streams still attached when it is killed. stream_ is a member of this
        // object, so it has to be detached first.
        Assimp::DefaultLogger::get()->detachStream(&stream_,
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
        Assimp::DefaultLogger::kill();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

  private:
    WarningStream stream_;
};

// Counts the document declares, checked before the reader allocates for them.
std::string checkCounts(std::string_view doc) {
    pugi::xml_document xml;
    pugi::xml_parse_result r = xml.load_buffer(doc.data(), doc.size(), pugi::parse_default);
    if (!r) {
        return std::string("not well-formed XML (") + r.description() + " at byte " +
               std::to_string(r.offset) + ")";
    }
    if (!xml.document_element() || std::string_view(xml.document_element().name()) != "COLLADA") {
        return "not a COLLADA document";
    }
    std::size_t total = 0;
    // An explicit stack replaces recursion, so deeply nested XML cannot use up the call stack.
    std::vector<pugi::xml_node> stack{xml.document_element()};
    while (!stack.empty()) {
        pugi::xml_node n = stack.back();
        stack.pop_back();
        for (const char* key : {"count", "stride"}) {
            pugi::xml_attribute a = n.attribute(key);
            if (!a) {
                continue;
            }
            std::string_view t = a.value();
            unsigned long long v = 0;
            auto res = std::from_chars(t.data(), t.data() + t.size(), v);
            // Parsing into an unsigned type makes a negative count such as "-5" an error. Capping
            // each value here also keeps the running total below from overflowing.
            if (res.ec != std::errc() || v > ColladaModel::MAX_ARRAY_COUNT) {
                return std::string("the ") + key + " of a " + n.name() + " is out of bounds (" +
                       std::string(t.substr(0, 32)) + ")";
            }
            total += std::size_t(v);
            // Single values may each be within bounds and still add up to too much, so the sum of
            // all counts and strides is held to 8,000,000.
            if (total > 4 * ColladaModel::MAX_ARRAY_COUNT) {
                return "the document declares too much data";
            }
        }
        // Pushing the children last to first makes them pop in document order, so the error names
        // the first element that breaks a limit.
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) {
            if (c.type() == pugi::node_element) {
                stack.push_back(c);
            }
        }
    }
    return {};
}

// Assimp's letters a to d are rows and its digits columns, which is the order fromRows takes; the
// translation sits in a4, b4 and c4.
Matrix4 toMatrix(const aiMatrix4x4& m) {
    const float v[16] = {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4,
                         m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4};
    return Matrix4::fromRows(v);
}

// A picture path that stays inside its folder: relative, without "..".
bool safePicturePath(const std::string& p) {
    // The colon test turns away drive letters and URL schemes, the backslash test Windows
    // separators.
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos ||
        p.find(':') != std::string::npos) {
        return false;
    }
    std::stringstream ss(p);
    std::string part;
    while (std::getline(ss, part, '/')) {
        // Only a whole path part counts: "tex/../a.png" is refused, while "a..b.png" passes.
        if (part == "..") {
            return false;
        }
    }
    return true;
}

std::uint32_t toRgb(const aiColor4D& c) {
    // Adding 0.5 rounds to nearest: 0.8 * 255 + 0.5 = 204.5, which is cut to 204, or 0xCC.
    auto ch = [](float f) { return std::uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

// Copies the Assimp scene in two steps: buildMeshes() must run before buildNode(), because nodes
// refer to meshes by index. Two nodes with the same index share one Mesh3D.
struct Builder {
    const aiScene& scene;
    std::vector<std::shared_ptr<Mesh3D>> meshes;  // by the scene's index
    std::size_t nodes = 0;

    std::string buildMeshes() {
        std::size_t vertices = 0, triangles = 0;
        // All meshes are measured before the first is copied, so an oversized scene is refused
        // without building any of them.
        for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
            const aiMesh& m = *scene.mMeshes[i];
            vertices += m.mNumVertices;
            triangles += m.mNumFaces;
            if (vertices > ColladaModel::MAX_VERTICES || triangles > ColladaModel::MAX_TRIANGLES) {
                return "too many vertices or triangles";
            }
            if (m.mNumBones > ColladaModel::MAX_BONES) {
                return "a mesh has too many bones";
            }
        }
        for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
            meshes.push_back(buildMesh(*scene.mMeshes[i]));
        }
        return {};
    }

    std::shared_ptr<Mesh3D> buildMesh(const aiMesh& m) {
        auto mesh = std::make_shared<Mesh3D>();
        if (m.mMaterialIndex < scene.mNumMaterials) {
            // The mesh keeps only the material's name; load() stores the materials on the model
            // under the same names.
            mesh->materialName = scene.mMaterials[m.mMaterialIndex]->GetName().C_Str();
        }
        mesh->positions.reserve(m.mNumVertices);
        for (unsigned v = 0; v < m.mNumVertices; ++v) {
            const aiVector3D& p = m.mVertices[v];
            mesh->positions.emplace_back(p.x, p.y, p.z);
        }
        if (m.mNormals) {
            mesh->normals.reserve(m.mNumVertices);
            for (unsigned v = 0; v < m.mNumVertices; ++v) {
                const aiVector3D& n = m.mNormals[v];
                mesh->normals.emplace_back(n.x, n.y, n.z);
            }
        }
        if (m.mTextureCoords[0]) {
            mesh->uvs.reserve(m.mNumVertices);
            for (unsigned v = 0; v < m.mNumVertices; ++v) {
                const aiVector3D& t = m.mTextureCoords[0][v];
                mesh->uvs.emplace_back(t.x, t.y);
            }
        }
        mesh->indices.reserve(std::size_t(m.mNumFaces) * 3);
        for (unsigned f = 0; f < m.mNumFaces; ++f) {
            const aiFace& face = m.mFaces[f];
            // Triangulation leaves points and lines as they are, so faces with other than three
            // corners can still arrive. They are dropped, as is a triangle with an index past the
            // last vertex.
            if (face.mNumIndices != 3) {
                continue;
            }
            bool ok = true;
            for (unsigned k = 0; k < 3; ++k) {
                ok = ok && face.mIndices[k] < m.mNumVertices;
            }
            if (ok) {
                mesh->indices.insert(mesh->indices.end(), face.mIndices, face.mIndices + 3);
            }
        }
        if (m.mNumBones > 0) {
            // Both arrays get one entry per vertex, even for vertices no bone touches; those keep
            // weights of zero.
            mesh->joints.assign(m.mNumVertices, glm::u16vec4(0));
            mesh->weights.assign(m.mNumVertices, glm::vec4(0));
            for (unsigned b = 0; b < m.mNumBones; ++b) {
                const aiBone& bone = *m.mBones[b];
                // The node pointer stays empty here, because the node tree does not exist yet.
                // load() fills it in at the end.
                mesh->bones.push_back({bone.mName.C_Str(), toMatrix(bone.mOffsetMatrix), {}});
                for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                    const aiVertexWeight& vw = bone.mWeights[w];
                    // Written as a negated comparison so that a NaN weight is skipped along with
                    // zero and negative ones.
                    if (vw.mVertexId >= m.mNumVertices || !(vw.mWeight > 0)) {
                        continue;
                    }
                    glm::vec4& ws = mesh->weights[vw.mVertexId];
                    glm::u16vec4& js = mesh->joints[vw.mVertexId];
                    // Keep the four heaviest.
                    int slot = 0;
                    // Finds the lightest of the four slots; unused ones hold 0 and are therefore
                    // taken first. With 0.5, 0.2, 0.1 and 0.05 in place, a new 0.15 replaces the
                    // 0.05. On a tie the earlier bone stays.
                    for (int k = 1; k < 4; ++k) {
                        if (ws[k] < ws[slot]) {
                            slot = k;
                        }
                    }
                    if (vw.mWeight > ws[slot]) {
                        ws[slot] = vw.mWeight;
                        js[slot] = std::uint16_t(b);
                    }
                }
            }
            // Scales the kept weights to a sum of 1, so 0.3 and 0.3 become 0.5 each. The test
            // avoids dividing by zero where a vertex has no weights.
            for (auto& ws : mesh->weights) {
                float sum = ws.x + ws.y + ws.z + ws.w;
                if (sum > 0) {
                    ws /= sum;
                }
            }
        }
        return mesh;
    }

    std::string buildNode(const aiNode& src, Node3D& dst, int depth) {
        // The node count covers the entire tree, the root included, while the depth limit bounds
        // this function's own recursion.
        if (++nodes > ColladaModel::MAX_NODES || depth > 256) {
            return "too many nodes";
        }
        dst.setTransform(toMatrix(src.mTransformation));
        for (unsigned i = 0; i < src.mNumMeshes; ++i) {
            if (src.mMeshes[i] < meshes.size()) {
                dst.meshes().push_back(meshes[src.mMeshes[i]]);
            }
        }
        for (unsigned i = 0; i < src.mNumChildren; ++i) {
            auto child = Node3D::create(src.mChildren[i]->mName.C_Str());
            // A child is attached only once its whole subtree is built. An error passes straight
            // up, and the partial tree is released with its shared pointers.
            if (auto e = buildNode(*src.mChildren[i], *child, depth + 1); !e.empty()) {
                return e;
            }
            dst.appendChild(child);
        }
        return {};
    }
};

}  // namespace

std::shared_ptr<ColladaModel> ColladaModel::create(std::string name) {
    return std::shared_ptr<ColladaModel>(new ColladaModel(std::move(name)));
}

std::shared_ptr<Node3D> ColladaModel::sceneNode() const {
    return getChildByName(SCENE_NODE);
}

std::string ColladaModel::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return path + ": cannot be read";
    }
    std::string text;
    char buf[65536];
    // The last, shorter chunk sets the stream's fail state, yet its bytes still count; gcount()
    // keeps them from being lost. Testing the size inside the loop stops a huge file at most one
    // chunk past the limit.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, std::size_t(in.gcount()));
        if (text.size() > MAX_BYTES) {
            return path + ": larger than " + std::to_string(MAX_BYTES) + " bytes";
        }
    }
    auto slash = path.find_last_of('/');
    // The folder keeps its trailing slash: "models/hero.dae" gives "models/". Without a slash it
    // is empty and pictures resolve against the working directory.
    return load(text, path, slash == std::string::npos ? "" : path.substr(0, slash + 1));
}

std::string ColladaModel::load(std::string_view document, const std::string& fileName,
                               const std::string& pictureDir) {
    if (auto old = sceneNode()) {
        removeChild(*old);
    }
    removeMaterials();
    warnings_.clear();
    vertices_ = triangles_ = 0;
    if (document.size() > MAX_BYTES) {
        return fileName + ": larger than " + std::to_string(MAX_BYTES) + " bytes";
    }
    if (auto e = checkCounts(document); !e.empty()) {
        return fileName + ": " + e;
    }
    Assimp::Importer importer;
    // Nodes take the document's names instead of its ids, and bones are later looked up by node
    // name.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
    const aiScene* scene = nullptr;
    {
        LogCapture capture(warnings_);
        scene = importer.ReadFileFromMemory(
            document.data(), document.size(),
            aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights |
                aiProcess_ValidateDataStructure | aiProcess_SortByPType,
            "dae");
    }
    // Assimp may return a scene that it flags as incomplete; it is treated like a failed read.
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        std::string why = importer.GetErrorString();
        return fileName + ": rejected by the COLLADA reader" +
               (why.empty() ? "" : " (" + why + ")");
    }
    Builder b{*scene, {}, 0};
    if (auto e = b.buildMeshes(); !e.empty()) {
        return fileName + ": " + e;
    }
    auto root = Node3D::create(SCENE_NODE);
    if (auto e = b.buildNode(*scene->mRootNode, *root, 0); !e.empty()) {
        return fileName + ": " + e;
    }
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial& m = *scene->mMaterials[i];
        std::string name = m.GetName().C_Str();
        // Get() leaves its argument unchanged when the material lacks the property, so these
        // initial values are the defaults: grey 0xCCCCCC, fully opaque.
        aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f);
        m.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        float opacity = 1;
        m.Get(AI_MATKEY_OPACITY, opacity);
        MaterialPtr made;
        aiString tex;
        if (m.GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS &&
            safePicturePath(tex.C_Str())) {
            // The two strings are simply joined, so a caller that passes a folder to load() must
            // end it with a slash.
            auto picture = BitmapData::fromPng(pictureDir + tex.C_Str());
            if (picture && picture->width() <= MAX_PICTURE_SIZE &&
                picture->height() <= MAX_PICTURE_SIZE) {
                made = BitmapMaterial::create(picture);
            } else {
                warnings_.push_back(fileName + ": picture " + tex.C_Str() + " cannot be used");
            }
        }
        // This covers a material without a picture, a refused path and a picture that failed to
        // load or is too large. Only the last case adds a warning.
        if (!made) {
            made = ColorMaterial::create(toRgb(diffuse), std::clamp(opacity, 0.0f, 1.0f));
        }
        made->setName(name);
        setMaterial(name, made);
    }
    // Counts each mesh once, however many nodes show it.
    for (auto& mesh : b.meshes) {
        triangles_ += mesh->triangleCount();
        vertices_ += mesh->positions.size();
    }
    appendChild(root);
    // Bones are nodes of this model, found by name once the tree stands.
    for (auto& mesh : b.meshes) {
        for (auto& bone : mesh->bones) {
            bone.node = root->getChildByName(bone.nodeName, true);
        }
    }
    return {};
}

}  // namespace rt

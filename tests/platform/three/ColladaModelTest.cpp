/*
 * These tests load a small COLLADA document, held as text, into a model and follow what comes out
 * of it: nodes, a skinned mesh with its bones and weights, and a material. A helper builds the
 * document, and its one parameter lets a test spoil a count while the rest stays valid. The first
 * test walks the good result from the scene node down. The second loads the good document and then
 * a bad one into the same model, so that anything left over from the first load would show.
 */
#include "platform/three/ColladaModel.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/three/ColorMaterial.h"

namespace rt {
namespace {

// Two joints, "hips" and "head" above it, and a triangle skinned to both; a rigid quad under
// "head"; one coloured material.
std::string skinnedDocument(const std::string& arrayCount = "9") {
    // The text is cut around the count of the position array, so the attribute can disagree with
    // the nine numbers that follow it. The index pairs after vcount 1 2 1 are joint and weight:
    // vertex 0 takes joint 0 with weight 1, vertex 1 takes joints 0 and 1 with 0.5 each, vertex 2
    // takes joint 0 with weight 1. The second bind matrix moves by -10 in y, which undoes the +10
    // of the "head" node.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
<library_effects><effect id="matBody-fx"><profile_COMMON><technique sid="common"><lambert>
<diffuse><color>1 0.5 0 1</color></diffuse></lambert></technique></profile_COMMON></effect>
</library_effects>
<library_materials><material id="matBody" name="matBody"><instance_effect url="#matBody-fx"/>
</material></library_materials>
<library_geometries><geometry id="tri" name="tri"><mesh>
<source id="tri-pos"><float_array id="tri-pos-a" count=")" +
           arrayCount + R"(">0 0 0 0 10 0 10 0 0</float_array>
<technique_common><accessor source="#tri-pos-a" count="3" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="tri-v"><input semantic="POSITION" source="#tri-pos"/></vertices>
<triangles material="matBody" count="1"><input semantic="VERTEX" source="#tri-v" offset="0"/>
<p>0 1 2</p></triangles></mesh></geometry></library_geometries>
<library_controllers><controller id="tri-skin"><skin source="#tri">
<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
<source id="tri-joints"><Name_array id="tri-joints-a" count="2">hips head</Name_array>
<technique_common><accessor source="#tri-joints-a" count="2" stride="1"><param name="JOINT" type="name"/>
</accessor></technique_common></source>
<source id="tri-bind"><float_array id="tri-bind-a" count="32">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 -10 0 0 1 0 0 0 0 1</float_array>
<technique_common><accessor source="#tri-bind-a" count="2" stride="16"><param name="TRANSFORM" type="float4x4"/>
</accessor></technique_common></source>
<source id="tri-w"><float_array id="tri-w-a" count="2">1 0.5</float_array>
<technique_common><accessor source="#tri-w-a" count="2" stride="1"><param name="WEIGHT" type="float"/>
</accessor></technique_common></source>
<joints><input semantic="JOINT" source="#tri-joints"/><input semantic="INV_BIND_MATRIX" source="#tri-bind"/></joints>
<vertex_weights count="3"><input semantic="JOINT" source="#tri-joints" offset="0"/>
<input semantic="WEIGHT" source="#tri-w" offset="1"/><vcount>1 2 1</vcount><v>0 0 0 1 1 1 0 0</v></vertex_weights>
</skin></controller></library_controllers>
<library_visual_scenes><visual_scene id="Scene" name="Scene">
<node id="hips" name="hips" sid="hips" type="JOINT"><matrix sid="transform">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>
<node id="head" name="head" sid="head" type="JOINT"><matrix sid="transform">1 0 0 0 0 1 0 10 0 0 1 0 0 0 0 1</matrix></node></node>
<node id="body" name="body" type="NODE"><instance_controller url="#tri-skin"><skeleton>#hips</skeleton>
<bind_material><technique_common><instance_material symbol="matBody" target="#matBody"/></technique_common></bind_material>
</instance_controller></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>)";
}

TEST(ColladaModelTest, ASkinnedDocumentBecomesNamedNodesBelowTheSceneNode) {
    auto model = ColladaModel::create("avatarM");
    std::string error = model->load(skinnedDocument(), "man.DAE");
    ASSERT_EQ(error, "");
    // The message is built only when the expectation fails, so front() is called only if there is
    // a warning to show.
    EXPECT_TRUE(model->warnings().empty()) << model->warnings().front();
    auto scene = model->sceneNode();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->name(), "COLLADA_Scene");
    EXPECT_EQ(model->getChildByName("COLLADA_Scene"), scene);
    auto head = model->getChildByName("head", true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->parent()->name(), "hips");
    // The 10 is the eighth number, so it belongs to row 1, column 3. Read column by column it
    // would land in the bottom row and y would stay 0.
    EXPECT_FLOAT_EQ(head->y(), 10);  // the matrix, row by row
    auto body = model->getChildByName("body", true);
    ASSERT_TRUE(body);
    ASSERT_EQ(body->meshes().size(), 1u);
    const Mesh3D& mesh = *body->meshes()[0];
    EXPECT_EQ(mesh.materialName, "matBody");
    ASSERT_EQ(mesh.bones.size(), 2u);
    for (const auto& bone : mesh.bones) {
        // A bone reaches its node through lock(), so an expired or unset link ends the test here,
        // before the next line uses it.
        ASSERT_TRUE(bone.node.lock()) << bone.nodeName;
        EXPECT_EQ(bone.node.lock()->name(), bone.nodeName);
    }
    EXPECT_EQ(model->triangleCount(), 1u);
    // Each vertex's weights add up to one.
    for (const auto& w : mesh.weights) {
        // Vertex 1 is the telling one, with 0.5 + 0.5 from two joints; the others have a single
        // weight of 1.
        EXPECT_NEAR(w.x + w.y + w.z + w.w, 1, 1e-5);
    }
    auto mat = std::dynamic_pointer_cast<ColorMaterial>(model->getMaterialByName("matBody"));
    ASSERT_TRUE(mat);
    // The diffuse colour 1, 0.5, 0 becomes bytes: 0.5 x 255 = 127.5 rounds up to 0x80, and the
    // alpha is not part of the fill colour.
    EXPECT_EQ(mat->fillColor(), 0xFF8000u);
    EXPECT_EQ(body->findMaterial("matBody"), mat);
}

TEST(ColladaModelTest, BadDocumentsGiveAnErrorNamingTheFileAndLeaveNothing) {
    std::string rejected = skinnedDocument();
    // find() gives the first match, which is the VERTEX input of the triangles, so their source
    // now names an id that the document does not contain.
    rejected.replace(rejected.find("#tri-v"), 6, "#nowhere");
    const std::string cases[] = {
        "<COLLADA><unclosed>",         "<html/>",
        skinnedDocument("4000000000"),  // a count far beyond the cap
        skinnedDocument("-3"),         rejected,
    };
    for (const auto& doc : cases) {
        auto model = ColladaModel::create("m");
        // A successful load comes first, since a fresh model would pass the emptiness checks below
        // even if load() cleared nothing.
        ASSERT_EQ(model->load(skinnedDocument(), "good.DAE"), "");
        std::string error = model->load(doc, "models/bad.DAE");
        EXPECT_NE(error.find("models/bad.DAE"), std::string::npos) << error;
        EXPECT_EQ(model->sceneNode(), nullptr);
        EXPECT_TRUE(model->materials().empty());
    }
    auto model = ColladaModel::create("m");
    // A path that cannot be opened is reported the same way as bad content, by a returned text
    // that holds the path.
    EXPECT_NE(model->loadFile("/nonexistent/dir/x.DAE").find("/nonexistent/dir/x.DAE"),
              std::string::npos);
}

}  // namespace
}  // namespace rt

"""COLLADA 1.4.1 writing for the avatar generator: models (static and skinned meshes on a
skeleton) and animation files. Output is plain text with fixed number formatting, so the same
input always gives the same bytes."""

import numpy as np

NS = "http://www.collada.org/2005/11/COLLADASchema"


def num(x):
    v = float(x)
    if abs(v) < 5e-7:
        return "0"
    s = "%.5f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def nums(a):
    return " ".join(num(x) for x in np.asarray(a, dtype=np.float64).ravel())


def ints(a):
    return " ".join(str(int(x)) for x in np.asarray(a).ravel())


def header(out):
    out.append('<?xml version="1.0" encoding="utf-8"?>')
    out.append('<COLLADA xmlns="%s" version="1.4.1">' % NS)
    out.append("<asset><contributor><authoring_tool>tools/avatar</authoring_tool></contributor>"
               "<created>2026-01-01T00:00:00</created><modified>2026-01-01T00:00:00</modified>"
               '<unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>')


def source(out, sid, values, params, stride):
    n = len(values) // stride
    out.append('<source id="%s"><float_array id="%s-array" count="%d">%s</float_array>'
               '<technique_common><accessor source="#%s-array" count="%d" stride="%d">%s'
               "</accessor></technique_common></source>"
               % (sid, sid, len(values), nums(values), sid, n, stride,
                  "".join('<param name="%s" type="float"/>' % p for p in params)))


def matrix_rows(m):
    """A 4x4 numpy matrix as 16 numbers, row by row."""
    return nums(np.asarray(m).reshape(4, 4))


class Material:
    def __init__(self, name, rgb, alpha=1.0):
        self.name, self.rgb, self.alpha = name, rgb, alpha


class Mesh:
    """Triangles of one material. Skinned when `joints` (N x 4 indices into the model's joint
    list) and `weights` (N x 4) are set."""

    def __init__(self, name, material, pos, nrm, uv, tri, joints=None, weights=None):
        self.name, self.material = name, material
        self.pos, self.nrm, self.uv = (np.asarray(pos, float), np.asarray(nrm, float),
                                       np.asarray(uv, float))
        self.tri = np.asarray(tri, int)
        self.joints = joints
        self.weights = weights


class Joint:
    def __init__(self, name, parent, pos):
        self.name, self.parent, self.pos = name, parent, np.asarray(pos, float)


def translation(v):
    m = np.eye(4)
    m[:3, 3] = v
    return m


def write_model(path, materials, joints, skinned, static):
    """`joints`: Joint list, parents before children; `skinned`: meshes bound to the joints;
    `static`: (node name, parent joint name or None, Mesh) rigid meshes."""
    out = []
    header(out)
    out.append("<library_effects>")
    for m in materials:
        r, g, b = ((m.rgb >> 16) & 255) / 255.0, ((m.rgb >> 8) & 255) / 255.0, (m.rgb & 255) / 255.0
        tr = ""
        if m.alpha < 1:
            tr = ('<transparent opaque="A_ONE"><color>1 1 1 %s</color></transparent>'
                  "<transparency><float>1</float></transparency>" % num(m.alpha))
        out.append('<effect id="%s-fx"><profile_COMMON><technique sid="common"><lambert>'
                   "<diffuse><color>%s %s %s 1</color></diffuse>%s</lambert></technique>"
                   "</profile_COMMON></effect>" % (m.name, num(r), num(g), num(b), tr))
    out.append("</library_effects><library_materials>")
    for m in materials:
        out.append('<material id="%s" name="%s"><instance_effect url="#%s-fx"/></material>'
                   % (m.name, m.name, m.name))
    out.append("</library_materials><library_geometries>")
    meshes = list(skinned) + [s[2] for s in static]
    for mesh in meshes:
        g = mesh.name + "-mesh"
        out.append('<geometry id="%s" name="%s"><mesh>' % (g, mesh.name))
        source(out, g + "-pos", mesh.pos.ravel(), "XYZ", 3)
        source(out, g + "-nrm", mesh.nrm.ravel(), "XYZ", 3)
        source(out, g + "-uv", mesh.uv.ravel(), "ST", 2)
        out.append('<vertices id="%s-vtx"><input semantic="POSITION" source="#%s-pos"/>'
                   "</vertices>" % (g, g))
        out.append('<triangles material="%s" count="%d">'
                   '<input semantic="VERTEX" source="#%s-vtx" offset="0"/>'
                   '<input semantic="NORMAL" source="#%s-nrm" offset="0"/>'
                   '<input semantic="TEXCOORD" source="#%s-uv" offset="0" set="0"/><p>%s</p>'
                   "</triangles></mesh></geometry>"
                   % (mesh.material, len(mesh.tri), g, g, g, ints(mesh.tri)))
    out.append("</library_geometries>")
    if skinned:
        out.append("<library_controllers>")
        names = [j.name for j in joints]
        for mesh in skinned:
            c = mesh.name + "-skin"
            out.append('<controller id="%s"><skin source="#%s-mesh">' % (c, mesh.name))
            out.append("<bind_shape_matrix>%s</bind_shape_matrix>" % matrix_rows(np.eye(4)))
            out.append('<source id="%s-joints"><Name_array id="%s-joints-array" count="%d">%s'
                       '</Name_array><technique_common><accessor source="#%s-joints-array" '
                       'count="%d" stride="1"><param name="JOINT" type="name"/></accessor>'
                       "</technique_common></source>"
                       % (c, c, len(names), " ".join(names), c, len(names)))
            binds = []
            for j in joints:
                binds.extend(np.asarray(translation(-j.pos)).ravel())
            out.append('<source id="%s-bind"><float_array id="%s-bind-array" count="%d">%s'
                       '</float_array><technique_common><accessor source="#%s-bind-array" '
                       'count="%d" stride="16"><param name="TRANSFORM" type="float4x4"/>'
                       "</accessor></technique_common></source>"
                       % (c, c, len(binds), nums(binds), c, len(joints)))
            weights, vcount, v = [], [], []
            for jr, wr in zip(mesh.joints, mesh.weights):
                k = 0
                for ji, wi in zip(jr, wr):
                    if wi > 1e-4:
                        v.extend([int(ji), len(weights)])
                        weights.append(float(wi))
                        k += 1
                vcount.append(k)
            out.append('<source id="%s-w"><float_array id="%s-w-array" count="%d">%s'
                       '</float_array><technique_common><accessor source="#%s-w-array" '
                       'count="%d" stride="1"><param name="WEIGHT" type="float"/></accessor>'
                       "</technique_common></source>"
                       % (c, c, len(weights), nums(weights), c, len(weights)))
            out.append('<joints><input semantic="JOINT" source="#%s-joints"/>'
                       '<input semantic="INV_BIND_MATRIX" source="#%s-bind"/></joints>' % (c, c))
            out.append('<vertex_weights count="%d"><input semantic="JOINT" source="#%s-joints" '
                       'offset="0"/><input semantic="WEIGHT" source="#%s-w" offset="1"/>'
                       "<vcount>%s</vcount><v>%s</v></vertex_weights></skin></controller>"
                       % (len(vcount), c, c, ints(vcount), ints(v)))
        out.append("</library_controllers>")
    out.append('<library_visual_scenes><visual_scene id="COLLADA_Scene" name="COLLADA_Scene">')
    children = {}
    for j in joints:
        children.setdefault(j.parent, []).append(j)
    statics = {}
    for node, parent, mesh in static:
        statics.setdefault(parent, []).append((node, mesh))
    by_name = {j.name: j for j in joints}

    def bind(mesh):
        return ('<bind_material><technique_common><instance_material symbol="%s" target="#%s"/>'
                "</technique_common></bind_material>" % (mesh.material, mesh.material))

    def static_nodes(parent):
        for node, mesh in statics.get(parent, []):
            origin = by_name[parent].pos if parent else np.zeros(3)
            out.append('<node id="%s" name="%s" type="NODE"><matrix sid="transform">%s</matrix>'
                       '<instance_geometry url="#%s-mesh">%s</instance_geometry></node>'
                       % (node, node, matrix_rows(np.eye(4)), mesh.name, bind(mesh)))
            del origin

    def emit(j):
        local = j.pos - (by_name[j.parent].pos if j.parent else 0)
        out.append('<node id="%s" name="%s" sid="%s" type="JOINT"><matrix sid="transform">%s'
                   "</matrix>" % (j.name, j.name, j.name, matrix_rows(translation(local))))
        static_nodes(j.name)
        for c in children.get(j.name, []):
            emit(c)
        out.append("</node>")

    for root in children.get(None, []):
        emit(root)
    static_nodes(None)
    for mesh in skinned:
        out.append('<node id="%s" name="%s" type="NODE"><instance_controller url="#%s-skin">'
                   "<skeleton>#%s</skeleton>%s</instance_controller></node>"
                   % (mesh.name, mesh.name, mesh.name, children[None][0].name, bind(mesh)))
    out.append("</visual_scene></library_visual_scenes>"
               '<scene><instance_visual_scene url="#COLLADA_Scene"/></scene></COLLADA>')
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def write_animation(path, frames, tracks, joints):
    """`tracks`: (node name, list of 4x4 local matrices, one per frame); the skeleton's joints
    are written too, in their rest pose, so that the file is a whole document on its own."""
    out = []
    header(out)
    out.append("<library_animations>")
    times = [i / 30.0 for i in range(frames)]
    for name, mats in tracks:
        a = name + "-anim"
        out.append('<animation id="%s">' % a)
        out.append('<source id="%s-Matrix-animation-input"><float_array id="%s-input-array" '
                   'count="%d">%s</float_array><technique_common><accessor source="#%s-input-array" '
                   'count="%d" stride="1"><param name="TIME" type="float"/></accessor>'
                   "</technique_common></source>" % (name, name, frames, nums(times), name, frames))
        flat = np.concatenate([np.asarray(m).reshape(16) for m in mats])
        out.append('<source id="%s-Matrix-animation-output"><float_array id="%s-output-array" '
                   'count="%d">%s</float_array><technique_common><accessor '
                   'source="#%s-output-array" count="%d" stride="16"><param name="TRANSFORM" '
                   'type="float4x4"/></accessor></technique_common></source>'
                   % (name, name, len(flat), nums(flat), name, frames))
        out.append('<sampler id="%s-sampler"><input semantic="INPUT" '
                   'source="#%s-Matrix-animation-input"/><input semantic="OUTPUT" '
                   'source="#%s-Matrix-animation-output"/></sampler>' % (a, name, name))
        out.append('<channel source="#%s-sampler" target="%s/transform"/></animation>'
                   % (a, name))
    out.append("</library_animations>")
    out.append('<library_visual_scenes><visual_scene id="COLLADA_Scene" name="COLLADA_Scene">')
    children = {}
    for j in joints:
        children.setdefault(j.parent, []).append(j)
    by_name = {j.name: j for j in joints}

    def emit(j):
        local = j.pos - (by_name[j.parent].pos if j.parent else 0)
        out.append('<node id="%s" name="%s" sid="%s" type="JOINT"><matrix sid="transform">%s'
                   "</matrix>" % (j.name, j.name, j.name, matrix_rows(translation(local))))
        for c in children.get(j.name, []):
            emit(c)
        out.append("</node>")

    for root in children.get(None, []):
        emit(root)
    out.append("</visual_scene></library_visual_scenes>"
               '<scene><instance_visual_scene url="#COLLADA_Scene"/></scene></COLLADA>')
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")

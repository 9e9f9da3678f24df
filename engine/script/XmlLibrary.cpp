// XMLNode, XML and LoadVars: a small forgiving XML reader and writer, the
// URL-encoded variable format, and loading both from files beside the movie.

#include "Builtins.h"
#include "Vm.h"

#include <algorithm>
#include <cmath>

namespace engine::script {

namespace {

// These are the nodeType values: 1 marks an element and 3 a text node. Any other type given to new
// XMLNode becomes an element.
constexpr int kElementNode = 1;
constexpr int kTextNode = 3;
// Caps element nesting when reading, and the recursion depth when writing and deep cloning.
constexpr int kMaxXmlDepth = 256;

// parseXML stores one of these values in the document's status; 0 means the whole text was read
// and every element was closed.
enum XmlStatus {
    Ok = 0,
    CdataNotClosed = -2,
    DeclarationNotClosed = -3,
    DoctypeNotClosed = -4,
    CommentNotClosed = -5,
    MalformedElement = -6,
    AttributeNotClosed = -8,
    StartWithoutEnd = -9,
    EndWithoutStart = -10,
};

// Read from the global XMLNode on each call, so nodes made later follow a prototype a script has
// put there.
Object* xmlNodePrototype(Vm& vm)
{
    return vm.get(vm.get(Value::object(vm.global()), "XMLNode"), "prototype").asObject();
}

Object* newNode(Vm& vm, int type, Value nameOrValue, Object* proto = nullptr)
{
    // Every node is allocated with ObjectKind::XmlNode, which asNode checks before any tree method
    // works on it.
    Object* node = vm.heap().allocate(ObjectKind::XmlNode, proto ? proto : xmlNodePrototype(vm));
    node->defineOwn("nodeType", Value::number(type), DontEnum);
    // An element keeps nameOrValue as nodeName and a text node keeps it as nodeValue; the other
    // field is null.
    node->defineOwn("nodeName", type == kElementNode ? nameOrValue : Value::null(), DontEnum);
    node->defineOwn("nodeValue", type == kTextNode ? nameOrValue : Value::null(), DontEnum);
    // Each node gets its own empty attributes object.
    node->defineOwn("attributes", Value::object(vm.newObject()), DontEnum);
    return node;
}

Object* asNode(Value v)
{
    Object* o = v.asObject();
    return o && o->kind == ObjectKind::XmlNode ? o : nullptr;
}

// Removes the node from its parent's children and clears its parent; a node without a parent is
// left alone.
void detach(Object* node)
{
    if (Object* parent = node->parentNode) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), node), c.end());
        node->parentNode = nullptr;
    }
}

// Walks up from 'node' at most 100000 steps; appendChild and insertBefore use it to refuse a move
// that would put a node under itself or under one of its descendants.
bool isAncestorOrSelf(Object* maybeAncestor, Object* node)
{
    for (int hops = 0; node && hops < 100000; node = node->parentNode, ++hops)
        if (node == maybeAncestor)
            return true;
    return false;
}

// ---- text

std::string decodeEntities(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        // An entity needs a ';' within 10 characters of the '&'; otherwise only the '&' is copied
        // and reading goes on after it.
        auto semi = s.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        std::string_view name = s.substr(i + 1, semi - i - 1);
        std::string replacement;
        if (name == "lt") replacement = "<";
        else if (name == "gt") replacement = ">";
        else if (name == "amp") replacement = "&";
        else if (name == "quot") replacement = "\"";
        else if (name == "apos") replacement = "'";
        else if (name.size() > 1 && name[0] == '#') {
            // For numeric references, '#x' or '#X' reads the rest as hexadecimal and '#' alone
            // reads it as decimal; anything strtol cannot read gives 0, which is left undecoded.
            long code = name[1] == 'x' || name[1] == 'X' ? std::strtol(std::string(name.substr(2)).c_str(), nullptr, 16)
                                                         : std::strtol(std::string(name.substr(1)).c_str(), nullptr, 10);
            // Code points from 1 to 0x10FFFF are written as UTF-8 in one to four bytes; for
            // example &#233; becomes the two bytes C3 A9.
            if (code > 0 && code < 0x110000) {
                char32_t cp = char32_t(code);
                if (cp < 0x80) {
                    replacement.push_back(char(cp));
                } else if (cp < 0x800) {
                    replacement.push_back(char(0xC0 | (cp >> 6)));
                    replacement.push_back(char(0x80 | (cp & 0x3F)));
                } else if (cp < 0x10000) {
                    replacement.push_back(char(0xE0 | (cp >> 12)));
                    replacement.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
                    replacement.push_back(char(0x80 | (cp & 0x3F)));
                } else {
                    replacement.push_back(char(0xF0 | (cp >> 18)));
                    replacement.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
                    replacement.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
                    replacement.push_back(char(0x80 | (cp & 0x3F)));
                }
            }
        }
        // Only the '&' is copied here; the name and the ';' follow as plain text on the next
        // steps.
        if (replacement.empty()) {
            out.push_back('&'); // unknown entities stay as written
            continue;
        }
        out += replacement;
        // Skips past the ';' so the replaced entity is not copied again.
        i = semi;
    }
    return out;
}

// Escapes all five XML special characters; used both for text nodes and for attribute values
// written inside double quotes.
std::string escapeText(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

bool isBlankText(std::string_view s)
{
    // True for an empty string too; trim and skipBlank pass it one-character slices.
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// ---- parsing

class XmlReader {
public:
    // Holds a view of 'text', which must outlive the reader; parseXml keeps the string alive for
    // the reader's whole life.
    XmlReader(Vm& vm, Object* document, std::string_view text, bool ignoreWhite)
        : vm_(vm), document_(document), s_(text), ignoreWhite_(ignoreWhite)
    {
    }

    int read()
    {
        // Reading replaces the document's content: old children are unlinked first, and on an
        // error the nodes read before it stay in place.
        for (Object* c : document_->children)
            c->parentNode = nullptr;
        document_->children.clear();
        Object* current = document_;
        int depth = 0;
        while (i_ < s_.size()) {
            if (s_[i_] != '<') {
                auto next = s_.find('<', i_);
                if (next == std::string_view::npos)
                    next = s_.size();
                // Text between tags is entity-decoded, and blank text is dropped when ignoreWhite
                // is set.
                addText(current, decodeEntities(s_.substr(i_, next - i_)));
                i_ = next;
                continue;
            }
            if (starts("<!--")) {
                // Comments are skipped and leave no node.
                auto end = s_.find("-->", i_ + 4);
                if (end == std::string_view::npos)
                    return CommentNotClosed;
                i_ = end + 3;
            } else if (starts("<![CDATA[")) {
                auto end = s_.find("]]>", i_ + 9);
                if (end == std::string_view::npos)
                    return CdataNotClosed;
                // CDATA content is kept raw without entity decoding, and it is kept even when
                // blank under ignoreWhite.
                addText(current, std::string(s_.substr(i_ + 9, end - i_ - 9)), true);
                i_ = end + 3;
            } else if (starts("<?")) {
                auto end = s_.find("?>", i_ + 2);
                if (end == std::string_view::npos)
                    return DeclarationNotClosed;
                // The whole '<?xml ... ?>' is stored as xmlDecl; other processing instructions are
                // skipped.
                if (starts("<?xml"))
                    document_->defineOwn("xmlDecl", vm_.str(std::string(s_.substr(i_, end + 2 - i_))));
                i_ = end + 2;
            } else if (starts("<!")) {
                // Any other '<!' declaration ends at the first '>' and is stored whole in
                // docTypeDecl; a later one replaces an earlier one.
                auto end = s_.find('>', i_ + 2);
                if (end == std::string_view::npos)
                    return DoctypeNotClosed;
                document_->defineOwn("docTypeDecl", vm_.str(std::string(s_.substr(i_, end + 1 - i_))));
                i_ = end + 1;
            } else if (starts("</")) {
                auto end = s_.find('>', i_ + 2);
                if (end == std::string_view::npos)
                    return MalformedElement;
                std::string name = trim(s_.substr(i_ + 2, end - i_ - 2));
                // An end tag must match the innermost open element's name after trimming, and one
                // at document level fails too. Example: '<a><b></a>' fails at '</a>' because 'b'
                // is still open.
                if (current == document_ || vm_.toString(vm_.get(Value::object(current), "nodeName")) != name)
                    return EndWithoutStart;
                current = current->parentNode;
                --depth;
                i_ = end + 1;
            } else {
                int status = element(current, depth);
                if (status != Ok)
                    return status;
            }
        }
        // Reaching the end with an element still open, as in '<a><b></b>', gives StartWithoutEnd.
        return current == document_ ? Ok : StartWithoutEnd;
    }

private:
    bool starts(std::string_view prefix) const { return s_.compare(i_, prefix.size(), prefix) == 0; }
    // Names end at a blank, '/', '>' or '='; every other character, quotes included, counts as
    // part of a name.
    static bool isNameChar(char c) { return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '='); }
    static std::string trim(std::string_view s)
    {
        while (!s.empty() && isBlankText(s.substr(0, 1)))
            s.remove_prefix(1);
        while (!s.empty() && isBlankText(s.substr(s.size() - 1)))
            s.remove_suffix(1);
        return std::string(s);
    }
    void skipBlank()
    {
        while (i_ < s_.size() && isBlankText(s_.substr(i_, 1)))
            ++i_;
    }

    void append(Object* parent, Object* node)
    {
        node->parentNode = parent;
        parent->children.push_back(node);
    }

    void addText(Object* parent, std::string text, bool cdata = false)
    {
        if (text.empty() || (!cdata && ignoreWhite_ && isBlankText(text)))
            return;
        append(parent, newNode(vm_, kTextNode, vm_.str(std::move(text))));
    }

    int element(Object*& current, int& depth)
    {
        // Steps over the '<'; an element needs at least one name character right after it, so '<
        // a>' is malformed.
        ++i_;
        std::size_t start = i_;
        while (i_ < s_.size() && isNameChar(s_[i_]))
            ++i_;
        if (i_ == start)
            return MalformedElement;
        Object* node = newNode(vm_, kElementNode, vm_.str(std::string(s_.substr(start, i_ - start))));
        Object* attributes = vm_.get(Value::object(node), "attributes").asObject();
        for (;;) {
            skipBlank();
            if (i_ >= s_.size())
                return MalformedElement;
            // A '>' opens the element, which becomes the parent of what follows until its end tag.
            if (s_[i_] == '>') {
                ++i_;
                append(current, node);
                // The node is appended before the depth check, so a too-deep element is left in
                // the tree when reading stops.
                if (++depth > kMaxXmlDepth)
                    return MalformedElement;
                current = node;
                return Ok;
            }
            // A '/>' closes an empty element at once, without changing depth or current.
            if (starts("/>")) {
                i_ += 2;
                append(current, node);
                return Ok;
            }
            std::size_t nameStart = i_;
            while (i_ < s_.size() && isNameChar(s_[i_]))
                ++i_;
            if (i_ == nameStart)
                return MalformedElement;
            std::string name(s_.substr(nameStart, i_ - nameStart));
            skipBlank();
            // Every attribute needs '=' and a quoted value; a bare name such as '<input checked>'
            // is malformed.
            if (i_ >= s_.size() || s_[i_] != '=')
                return MalformedElement;
            ++i_;
            skipBlank();
            if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\''))
                return MalformedElement;
            char quote = s_[i_++];
            // A value ends at the next matching quote, so the other kind of quote may appear
            // inside it.
            auto end = s_.find(quote, i_);
            if (end == std::string_view::npos)
                return AttributeNotClosed;
            // Values are entity-decoded, and a repeated attribute name keeps its last value.
            vm_.setProperty(attributes, name, vm_.str(decodeEntities(s_.substr(i_, end - i_))));
            i_ = end + 1;
        }
    }

    Vm& vm_;
    Object* document_;
    std::string_view s_;
    bool ignoreWhite_;
    std::size_t i_ = 0;
};

void writeNode(Vm& vm, Object* node, std::string& out, int depth)
{
    // Nodes past kMaxXmlDepth are left out of the output.
    if (depth > kMaxXmlDepth)
        return;
    Value self = Value::object(node);
    if (vm.toNumber(vm.get(self, "nodeType")) == kTextNode) {
        out += escapeText(vm.toString(vm.get(self, "nodeValue")));
        return;
    }
    Value name = vm.get(self, "nodeName");
    // A node whose nodeName is null, such as an XML document, writes only its children and no tag
    // of its own.
    bool named = !name.isNullish();
    if (named) {
        out += "<" + vm.toString(name);
        if (Object* attributes = vm.get(self, "attributes").asObject())
            for (const auto& p : attributes->properties())
                if (!(p.flags & DontEnum))
                    out += " " + p.name + "=\"" + escapeText(vm.toString(p.value)) + "\"";
        // A childless element is written self-closing with a space before the slash, as '<br />'.
        if (node->children.empty()) {
            out += " />";
            return;
        }
        out += ">";
    }
    // Iterates over a copy, since reading properties and converting values to strings may call
    // script that changes the children list.
    for (Object* child : std::vector<Object*>(node->children))
        writeNode(vm, child, out, depth + 1);
    if (named)
        out += "</" + vm.toString(name) + ">";
}

// ---- XMLNode

Value nodeConstructor(CallContext& c)
{
    // Only 'new XMLNode(type, value)' sets up a node; a plain call returns undefined.
    Object* o = c.thisObject();
    if (!c.constructing || !o)
        return {};
    int type = c.vm.toInt32(c.arg(0));
    // Builds a node with this object's prototype, then copies its properties onto 'this' and marks
    // it XmlNode so the tree methods accept it.
    Object* node = newNode(c.vm, type == kTextNode ? kTextNode : kElementNode, c.arg(1), o->proto);
    o->kind = ObjectKind::XmlNode;
    for (const auto& p : node->properties())
        o->defineOwn(p.name, p.value, p.flags);
    return c.thisValue;
}

Value appendChild(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    Object* child = asNode(c.arg(0));
    // Refuses a non-node, and a child that is this node or one of its ancestors, since moving it
    // would make a cycle.
    if (!self || !child || isAncestorOrSelf(child, self))
        return {};
    // Leaves any earlier parent first, so appending a node that is already here moves it to the
    // end.
    detach(child);
    child->parentNode = self;
    self->children.push_back(child);
    return {};
}

Value insertBefore(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    Object* child = asNode(c.arg(0));
    Object* before = asNode(c.arg(1));
    if (!self || !child || isAncestorOrSelf(child, self))
        return {};
    // 'before' must be a child of this node; otherwise nothing changes and the child stays where
    // it was.
    auto it = std::find(self->children.begin(), self->children.end(), before);
    if (it == self->children.end())
        return {};
    detach(child);
    // Found again because detaching may have removed an earlier entry from this same list and
    // shifted 'before'.
    it = std::find(self->children.begin(), self->children.end(), before);
    child->parentNode = self;
    self->children.insert(it, child);
    return {};
}

Value removeNode(CallContext& c)
{
    if (Object* self = asNode(c.thisValue))
        detach(self);
    return {};
}

Object* cloneOf(Vm& vm, Object* node, bool deep, int depth)
{
    // The copy keeps the prototype and the own properties; its parent is null, so it starts
    // outside any tree.
    Object* copy = vm.heap().allocate(ObjectKind::XmlNode, node->proto);
    for (const auto& p : node->properties())
        copy->defineOwn(p.name, p.value, p.flags);
    if (Object* attributes = vm.get(Value::object(node), "attributes").asObject()) {
        Object* a = vm.newObject();
        for (const auto& p : attributes->properties())
            a->defineOwn(p.name, p.value, p.flags);
        // The attributes object is copied too, so changing the clone's attributes leaves the
        // original's alone.
        copy->defineOwn("attributes", Value::object(a), DontEnum);
    }
    // Only a deep clone copies children, down to kMaxXmlDepth levels, and each child copy is
    // linked to its new parent.
    if (deep && depth < kMaxXmlDepth)
        for (Object* child : node->children) {
            Object* c = cloneOf(vm, child, true, depth + 1);
            c->parentNode = copy;
            copy->children.push_back(c);
        }
    return copy;
}

Value cloneNode(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    return self ? Value::object(cloneOf(c.vm, self, c.vm.toBoolean(c.arg(0)), 0)) : Value();
}

Value hasChildNodes(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    return Value::boolean(self && !self->children.empty());
}

Value nodeToString(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    if (!self)
        return c.vm.str("");
    std::string out;
    // A node without a parent, such as a parsed document, is written with its xmlDecl and
    // docTypeDecl first when those are strings.
    if (self->kind == ObjectKind::XmlNode && self->parentNode == nullptr) {
        for (const char* decl : {"xmlDecl", "docTypeDecl"}) {
            Value d = c.vm.get(c.thisValue, decl);
            if (d.isString())
                out += d.asString();
        }
    }
    writeNode(c.vm, self, out, 0);
    return c.vm.str(std::move(out));
}

Value childNodes(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    std::vector<Value> list;
    if (self)
        for (Object* child : self->children)
            list.push_back(Value::object(child));
    // Builds a fresh array on every read, so changing the array leaves the tree as it is.
    return Value::object(c.vm.newArray(std::move(list)));
}

Value sibling(CallContext& c, int step)
{
    Object* self = asNode(c.thisValue);
    if (!self || !self->parentNode)
        return Value::null();
    auto& list = self->parentNode->children;
    auto it = std::find(list.begin(), list.end(), self);
    // Steps one place from this node's position among its parent's children; past either end, or
    // for a node without a parent, the answer is null.
    auto index = std::ptrdiff_t(it - list.begin()) + step;
    if (index < 0 || index >= std::ptrdiff_t(list.size()))
        return Value::null();
    return Value::object(list[std::size_t(index)]);
}

Value firstChild(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    return self && !self->children.empty() ? Value::object(self->children.front()) : Value::null();
}
Value lastChild(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    return self && !self->children.empty() ? Value::object(self->children.back()) : Value::null();
}
Value nextSibling(CallContext& c) { return sibling(c, 1); }
Value previousSibling(CallContext& c) { return sibling(c, -1); }
Value parentNode(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    return self && self->parentNode ? Value::object(self->parentNode) : Value::null();
}

// ---- XML

Value parseXml(CallContext& c)
{
    Object* self = asNode(c.thisValue);
    if (!self)
        return {};
    std::string text = c.vm.toString(c.arg(0));
    // ignoreWhite is read through the prototype chain, so XML.prototype's false applies unless the
    // document or its class sets it.
    XmlReader reader(c.vm, self, text, c.vm.toBoolean(c.vm.get(c.thisValue, "ignoreWhite")));
    // status receives 0 or one of the negative XmlStatus codes.
    c.vm.setProperty(self, "status", Value::number(reader.read()));
    return {};
}

Value xmlConstructor(CallContext& c)
{
    Object* o = c.thisObject();
    if (!c.constructing || !o)
        return {};
    // A document starts as an element with a null nodeName, which writeNode writes as its children
    // only.
    o->kind = ObjectKind::XmlNode;
    o->defineOwn("nodeType", Value::number(kElementNode), DontEnum);
    o->defineOwn("nodeName", Value::null(), DontEnum);
    o->defineOwn("nodeValue", Value::null(), DontEnum);
    o->defineOwn("attributes", Value::object(c.vm.newObject()), DontEnum);
    // new XML(text) parses at once; new XML() leaves the document empty.
    if (!c.arg(0).isUndefined())
        parseXml(c);
    return c.thisValue;
}

Value createElement(CallContext& c) { return Value::object(newNode(c.vm, kElementNode, c.vm.str(c.vm.toString(c.arg(0))))); }
Value createTextNode(CallContext& c) { return Value::object(newNode(c.vm, kTextNode, c.vm.str(c.vm.toString(c.arg(0))))); }

Value load(CallContext& c)
{
    Object* self = c.thisObject();
    // A null or undefined URL gives false. Otherwise loaded becomes false and the file comes
    // through onData at a later clock step.
    if (!self || c.arg(0).isNullish())
        return Value::boolean(false);
    self->defineOwn("loaded", Value::boolean(false));
    c.vm.queueLoad(self, c.vm.toString(c.arg(0)));
    return Value::boolean(true);
}

Value finishLoad(CallContext& c, bool parsed)
{
    // loaded is set and onLoad is called with the same flag; a missing onLoad goes to call, which
    // gives undefined.
    Value ok = Value::boolean(parsed);
    if (Object* self = c.thisObject())
        self->defineOwn("loaded", ok);
    c.vm.call(c.vm.get(c.thisValue, "onLoad"), c.thisValue, std::span<const Value>(&ok, 1));
    return {};
}

Value xmlOnData(CallContext& c)
{
    // Undefined data means the file could not be read: nothing is parsed and onLoad hears false.
    if (c.arg(0).isUndefined())
        return finishLoad(c, false);
    parseXml(c);
    // onLoad hears true whenever text arrived, even when parsing set a nonzero status.
    return finishLoad(c, true);
}

Value noOpFalse(CallContext&) { return Value::boolean(false); }
// Gives undefined before any load has started and 0 from then on; it serves both getBytesLoaded
// and getBytesTotal.
Value bytesLoaded(CallContext& c) { return c.vm.get(c.thisValue, "loaded").isUndefined() ? Value() : Value::number(0); }

// ---- LoadVars

std::string urlDecode(std::string_view s)
{
    std::string out;
    auto hex = [](char ch) {
        return ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A '+' becomes a space and %XX becomes one byte; a '%' without two hex digits after it is
        // kept, so 'a%2' stays 'a%2' while 'a%20b+c' becomes 'a b c'.
        if (s[i] == '+')
            out.push_back(' ');
        else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(char(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else
            out.push_back(s[i]);
    }
    return out;
}

std::string urlEncode(std::string_view s)
{
    std::string out;
    for (unsigned char ch : s) {
        // Every byte but ASCII letters and digits is percent-encoded with uppercase hex, so 'a
        // b.c' becomes 'a%20b%2Ec'.
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            out.push_back(char(ch));
        else {
            out.push_back('%');
            out.push_back("0123456789ABCDEF"[ch >> 4]);
            out.push_back("0123456789ABCDEF"[ch & 15]);
        }
    }
    return out;
}

Value decode(CallContext& c)
{
    Object* self = c.thisObject();
    if (!self)
        return {};
    std::string text = c.vm.toString(c.arg(0));
    std::string_view rest = text;
    // Pairs are split on '&'. Empty pairs are skipped, and a name without '=' gets an empty
    // string, so 'x=1&&y' sets x to '1' and y to ''.
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty())
            continue;
        auto eq = pair.find('=');
        std::string name = urlDecode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : urlDecode(pair.substr(eq + 1));
        // Every value is stored as a string, and a repeated name keeps its last value.
        c.vm.setProperty(self, name, c.vm.str(std::move(value)));
    }
    return {};
}

Value loadVarsToString(CallContext& c)
{
    Object* self = c.thisObject();
    if (!self)
        return c.vm.str("");
    std::string out;
    for (const auto& name : c.vm.enumerableNames(self)) {
        Value v = c.vm.get(c.thisValue, name);
        // Functions, such as methods set on the object, are left out.
        if (v.isObject() && v.asObject()->isCallable())
            continue;
        if (!out.empty())
            out += "&";
        // Example: a variable 'n' holding 'a b' gives 'n=a%20b', and the pairs are joined with
        // '&'.
        out += urlEncode(name) + "=" + urlEncode(c.vm.toString(v));
    }
    return c.vm.str(std::move(out));
}

Value loadVarsOnData(CallContext& c)
{
    if (c.arg(0).isUndefined())
        return finishLoad(c, false);
    decode(c);
    return finishLoad(c, true);
}

// LoadVars objects need no state of their own; load, decode and the other methods work on any
// object.
Value loadVarsConstructor(CallContext& c) { return c.thisValue; }

void getter(Vm& vm, Object* on, const char* name, NativeFunction fn)
{
    // A DontEnum property whose native getter runs on every read, so childNodes and the sibling
    // links follow the tree as it is at that moment.
    Property& p = on->defineOwn(name, Value(), DontEnum);
    p.getter = vm.newFunction(fn);
}

} // namespace

void installXmlLibrary(Vm& vm)
{
    Object* nodeProto = vm.newObject();
    defineClass(vm, "XMLNode", nodeProto, nodeConstructor);
    const std::pair<const char*, NativeFunction> nodeMethods[] = {
        {"appendChild", appendChild}, {"insertBefore", insertBefore}, {"removeNode", removeNode},
        {"cloneNode", cloneNode},     {"hasChildNodes", hasChildNodes}, {"toString", nodeToString},
    };
    for (auto [name, fn] : nodeMethods)
        vm.method(nodeProto, name, fn);
    getter(vm, nodeProto, "childNodes", childNodes);
    getter(vm, nodeProto, "firstChild", firstChild);
    getter(vm, nodeProto, "lastChild", lastChild);
    getter(vm, nodeProto, "nextSibling", nextSibling);
    getter(vm, nodeProto, "previousSibling", previousSibling);
    getter(vm, nodeProto, "parentNode", parentNode);

    // XML.prototype inherits XMLNode.prototype, so documents get the node methods and getters;
    // xmlConstructor then marks each document itself as an XmlNode.
    Object* xmlProto = vm.heap().allocate(ObjectKind::Plain, nodeProto);
    defineClass(vm, "XML", xmlProto, xmlConstructor);
    // send, sendAndLoad and addRequestHeader do nothing and return false.
    const std::pair<const char*, NativeFunction> xmlMethods[] = {
        {"parseXML", parseXml},       {"createElement", createElement}, {"createTextNode", createTextNode},
        {"load", load},               {"onData", xmlOnData},            {"getBytesLoaded", bytesLoaded},
        {"getBytesTotal", bytesLoaded}, {"send", noOpFalse},            {"sendAndLoad", noOpFalse},
        {"addRequestHeader", noOpFalse},
    };
    for (auto [name, fn] : xmlMethods)
        vm.method(xmlProto, name, fn);
    xmlProto->defineOwn("ignoreWhite", Value::boolean(false), DontEnum);
    xmlProto->defineOwn("contentType", vm.str("application/x-www-form-urlencoded"), DontEnum);

    // LoadVars shares load, getBytesLoaded and getBytesTotal with XML; its onData decodes
    // variables instead of parsing XML.
    Object* varsProto = vm.newObject();
    defineClass(vm, "LoadVars", varsProto, loadVarsConstructor);
    const std::pair<const char*, NativeFunction> varsMethods[] = {
        {"load", load},         {"onData", loadVarsOnData},       {"decode", decode},
        {"toString", loadVarsToString}, {"getBytesLoaded", bytesLoaded}, {"getBytesTotal", bytesLoaded},
        {"send", noOpFalse},    {"sendAndLoad", noOpFalse},       {"addRequestHeader", noOpFalse},
    };
    for (auto [name, fn] : varsMethods)
        vm.method(varsProto, name, fn);
    varsProto->defineOwn("contentType", vm.str("application/x-www-form-urlencoded"), DontEnum);
}

} // namespace engine::script

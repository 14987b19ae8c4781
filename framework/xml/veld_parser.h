#pragma once
// Reading XML: a stream parser over expat that builds elements and reports them to a listener,
// and a buffer parser that assembles the whole document from those reports.

#include <cstdio>
#include <string>
#include <vector>

#include "framework/xml/veld_node.h"

struct XML_ParserStruct;

namespace Veld {

// Receives what the stream builds; every node handed over belongs to the listener.
class XML_Stream_Event_Listener {
 public:
  virtual ~XML_Stream_Event_Listener() = default;
  // The document element, as soon as its start tag was read.
  virtual void on_stream_start(XML_Node* root) = 0;
  // The document element has closed.
  virtual void on_stream_end() = 0;
  // A child of the document element, with its whole subtree, once it has closed.
  virtual void on_child_complete(XML_Node* child) = 0;
  // Text lying directly inside the document element.
  virtual void on_text(XML_CDATA* text) = 0;
};

class XML_Stream {
 public:
  // Documents nested deeper than this are refused: nothing downstream needs them, and every
  // level costs memory an attacker would choose.
  static constexpr size_t kMaxDepth = 256;
  // Documents declaring more entities than this are refused: expat expands a chain of entity
  // references by recursion, so a long chain would exhaust the call stack. Expat's own limit on
  // expansion output bounds what a few entities can produce.
  static constexpr int kMaxEntities = 64;

  explicit XML_Stream(XML_Stream_Event_Listener* listener);
  XML_Stream(const XML_Stream&) = delete;
  XML_Stream& operator=(const XML_Stream&) = delete;
  // Frees the parser and any elements a broken document left open.
  virtual ~XML_Stream();

  void set_listener(XML_Stream_Event_Listener* listener) { m_listener = listener; }

  // Readies the stream for a new document: a fresh UTF-8 parser, no open elements.
  bool reset();
  // Parses one piece of the document; false without a parser, on a parse error, when the
  // document nests deeper than kMaxDepth, or when building a node or the listener threw (traced).
  bool feed(const char* data, int length);
  // The parser's current error code and its text; returns 0.
  int get_error(int& code, std::string& message) const;

 private:
  static void on_start_element(void* user, const char* name, const char** attributes);
  static void on_end_element(void* user, const char* name);
  static void on_character_data(void* user, const char* data, int length);
  static void on_entity_declaration(void* user, const char* name, int parameter_entity, const char* value,
                                    int value_length, const char* base, const char* system_id,
                                    const char* public_id, const char* notation);

  void start_element(const char* name, const char** attributes);
  void end_element();
  void character_data(const char* data, int length);
  void abort_parse();
  // In a handler's catch block: traces what was thrown and stops the parse.
  void stop_after_fault(const char* handler);
  void release_open_elements();

  XML_ParserStruct* m_parser = nullptr;
  // Open elements below the document element, innermost last. The first is free-standing; the
  // others hang below it.
  std::vector<XML_Node*> m_element_stack;
  XML_Stream_Event_Listener* m_listener;
  bool m_parser_created = false;
  bool m_root_started = false;
  bool m_root_ended = false;
  bool m_aborted = false;
  int m_entities_declared = 0;
};

class XML_Buffer_Parser : public XML_Stream_Event_Listener {
 public:
  XML_Buffer_Parser();
  XML_Buffer_Parser(const XML_Buffer_Parser&) = delete;
  XML_Buffer_Parser& operator=(const XML_Buffer_Parser&) = delete;
  ~XML_Buffer_Parser() override;

  // Feeds a piece of the document (a negative length: up to the NUL). 0 when the document
  // element has closed, 1 when more input is expected, -2 on a parse error. After -2 the
  // partial tree stays in root() until reset().
  int parse(const char* data, int length);
  // Parses a whole stream, skipping anything before its first "<"; the results of parse(), or
  // -1 for a null stream. The stream stays open: it is the caller's.
  int parse_file(FILE* stream);

  // The document element, null until its start tag was read.
  XML_Node*& root() { return m_root; }

  // Back to empty, ready for the next document.
  virtual bool reset();

  // Writes the document at level 0: 0, or -1 for a null stream or when there is no document.
  int write(FILE* stream);

  void on_stream_start(XML_Node* root) override;
  void on_stream_end() override;
  void on_child_complete(XML_Node* child) override;
  void on_text(XML_CDATA* text) override;

 private:
  int m_end_seen = 0;
  XML_Node* m_root = nullptr;
  XML_Stream m_stream;
};

}  // namespace Veld

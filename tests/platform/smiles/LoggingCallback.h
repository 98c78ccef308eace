/*
 * Turns a parse into one line of text, so that a test can compare the calls and their order with a
 * single string. The handlers format their arguments and append a word through add, which is where
 * the shared log grows. callLog ties it together: it gives a new callback to smiles::parse and
 * returns what was written.
 */
#pragma once

#include "smiles/Parser.h"

#include <string>
#include <string_view>
#include <vector>

/// Writes every call of the parser as a word of a space-separated log.
struct LoggingCallback
{
    std::string log;

    void add(const std::string& word)
    {
        // The blank goes before a word and not after it, so a text that causes no calls gives ""
        // and no log ends in a blank.
        if (!log.empty())
            log += ' ';
        log += word;
    }
    static std::string flag(bool value) { return value ? "1" : "0"; }

    void onAtom(int code, bool aromatic)
    {
        add("atom(" + std::to_string(code) + "," + flag(aromatic) + ")");
    }
    void onAtomStart() { add("start"); }
    void onAtomPrimitive(int code, int value)
    {
        add("prim(" + std::to_string(code) + "," + std::to_string(value) + ")");
    }
    void onAtomOperator(int code) { add("op(" + std::to_string(code) + ")"); }
    void onAtomEnd() { add("end"); }
    void onBond(int source, int target, int order, bool up, bool down)
    {
        add("bond(" + std::to_string(source) + "," + std::to_string(target) + "," +
            std::to_string(order) + "," + flag(up) + "," + flag(down) + ")");
    }
    void onBondPrimitive(int code) { add("bprim(" + std::to_string(code) + ")"); }
    void onBondOperator(int code) { add("bop(" + std::to_string(code) + ")"); }
    void onRingBondOpen(int number) { add("open(" + std::to_string(number) + ")"); }
    void onRingBondClose(int number) { add("close(" + std::to_string(number) + ")"); }
    void onRecursiveStart() { add("rstart"); }
    void onRecursiveEnd() { add("rend"); }
    void onChirality(int atom, int chiralClass, const std::vector<int>& neighbours)
    {
        std::string word =
            "chiral(" + std::to_string(atom) + "," + std::to_string(chiralClass) + ":";
        for (std::size_t i = 0; i < neighbours.size(); ++i) {
            if (i > 0)
                word += ',';
            // The hydrogen of a bracket has no atom index, so its placeholder is written as H:
            // "chiral(0,1:H,1,2,3)".
            word += neighbours[i] == smiles::hydrogenPlaceholder ? std::string("H")
                                                                 : std::to_string(neighbours[i]);
        }
        add(word + ")");
    }
};

// A SyntaxError passes through to the caller, and the words logged before it are lost.
inline std::string callLog(std::string_view text, smiles::Mode mode = smiles::Mode::Smarts)
{
    LoggingCallback callback;
    smiles::parse(text, callback, mode);
    return callback.log;
}

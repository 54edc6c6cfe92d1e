#pragma once
// Whether the program's standard streams are connected to a terminal (so a
// person is there to answer questions, or to watch a line rewritten in place).
bool StdinIsTerminal();
bool StderrIsTerminal();

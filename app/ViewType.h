#pragma once
// The codes the program's shared state keeps for the list shown and for
// what the coin editors are opened to do.

// 1 collection, 2 wish list, 3 search statistics.
namespace ViewType {
enum : int { Collection = 1, WishList = 2, Searches = 3 };
}

// Module1::AddEditMode: what the editor of the list shown does when it
// opens (none yet, add, edit the chosen row, or add the coin of a wish-list
// entry moved to the collection).
namespace EditMode {
enum : int { None = 0, Add = 1, Edit = 2, Move = 3 };
}

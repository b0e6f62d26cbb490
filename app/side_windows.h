#pragma once
// The windows beside the board: the record window, the consideration panel, the lesson window, the two graphs,
// the book and collection lists and the viewing dialogs. The view makes them and lays them out; the modes show,
// fill and hide them through here.
class CGraphFrame;
class CJosekiDialog;
class CKentoFrame;
class CKifuFrame;
class CKifuKansyoDialog;
class CKifuKansyoJuniDialog;
class CKifusyuDispDialog;
class CKouzaFrame;
class FrameBars;
class ThinkController;

class SideWindows {
public:
    // Made by the view's creation (null before it, and the graphs once the program closes).
    CKifuFrame* kifu_frame = nullptr;
    CJosekiDialog* joseki_dialog = nullptr;
    CKifusyuDispDialog* kifusyu_dialog = nullptr;
    CGraphFrame* eval_graph = nullptr;
    CGraphFrame* analysis_graph = nullptr;
    CKentoFrame* kento_frame = nullptr;
    CKouzaFrame* kouza_frame = nullptr;
    CKifuKansyoDialog* kansyo_dialog = nullptr;
    CKifuKansyoJuniDialog* kansyo_juni_dialog = nullptr;

    // The View menu's check marks of the windows (null without a main window) and the record the graphs show.
    FrameBars* bars = nullptr;
    ThinkController* think = nullptr;

    // Refills the evaluation graph (false) or the analysis-result graph (true) from the record.
    void UpdateGraph(bool analysis);
    // A graph shown or hidden with its View-menu mark.
    void ShowEvalGraph();
    void DismissEvalGraph();
    void ShowAnalysisGraph();
    void DismissAnalysisGraph();
    // Both graph windows hidden and emptied, as a mode with a side window of its own begins.
    void HideAndClearGraphs();
    // Shows the record window without activating it (start-up).
    void ShowKifuWindow();
};

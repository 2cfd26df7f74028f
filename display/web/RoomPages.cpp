/*
 * Builds both pages as byte arrays. The room page carries an optional first frame inline, and its
 * script swaps in every JPEG that arrives later. The desk page's script turns each JSON board into
 * fixed fields and two tables. Both scripts pick wss or ws from the page's own protocol and
 * reconnect two seconds after their socket closes.
 */
#include "display/web/RoomPages.h"

namespace RoomPages {

QByteArray roomPage(const QByteArray &initialFrameJpeg)
{
    // This first piece ends inside the image's open src attribute; the piece after the optional
    // data URL starts by closing it.
    QByteArray html = QByteArrayLiteral(
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
        "<title>拍卖现场</title><style>"
        "html,body{margin:0;padding:0;width:100%;height:100%;background:#000;overflow:hidden}"
        "#frame{display:block;width:100vw;height:100vh;object-fit:contain}"
        "</style></head><body><img id=\"frame\" alt=\"\" src=\"");
    // With no initial frame, src stays empty until the socket delivers one. Otherwise the JPEG is
    // inlined as base64, about a third larger: a 30,000-byte frame becomes 40,000 characters.
    if (!initialFrameJpeg.isEmpty())
        html += "data:image/jpeg;base64," + initialFrameJpeg.toBase64();
    // Text messages are ignored. Each binary message becomes a blob URL, and the previous URL is
    // revoked only once the new image has loaded, so the picture never blanks in between. The
    // title counts the frames shown.
    html += QByteArrayLiteral(
        "\"><script>\n"
        "(function(){\n"
        "  var img=document.getElementById('frame'),shown=null,frames=0;\n"
        "  function connect(){\n"
        "    var ws=new WebSocket((location.protocol==='https:'?'wss://':'ws://')+location.host+'/ws/room');\n"
        "    ws.binaryType='blob';\n"
        "    ws.onmessage=function(e){\n"
        "      if(typeof e.data==='string')return;\n"
        "      var url=URL.createObjectURL(new Blob([e.data],{type:'image/jpeg'})),old=shown;\n"
        "      shown=url;\n"
        "      img.onload=function(){if(old)URL.revokeObjectURL(old);document.title='拍卖现场 '+(++frames);};\n"
        "      img.src=url;\n"
        "    };\n"
        "    ws.onclose=function(){setTimeout(connect,2000);};\n"
        "  }\n"
        "  connect();\n"
        "})();\n"
        "</script></body></html>\n");
    return html;
}

// The page carries no data of its own; every field starts as a dash and is filled only by board
// messages.
QByteArray deskPage()
{
    // show() clears every field and table when the board's lot is null. text() prints a dash for
    // null, missing or empty values, and next is null for a finished lot. Cells are filled through
    // textContent, so names and codes appear as plain text, never as markup. A message that does
    // not parse is dropped, and the red state line reads "正在连接…" until the socket opens and shows
    // the reconnect notice whenever it closes.
    return QByteArrayLiteral(
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
        "<title>拍卖师</title><style>"
        "body{margin:0;padding:12px;font-family:sans-serif;background:#111;color:#eee}"
        "h1{font-size:1.4em;margin:0 0 8px}h2{font-size:1.1em;margin:16px 0 6px;color:#aaa}"
        ".big{font-size:2.2em;font-weight:bold}.row{display:flex;gap:24px;flex-wrap:wrap}"
        ".cell{min-width:10em}.label{color:#999;font-size:.9em}"
        "table{border-collapse:collapse;width:100%}td,th{padding:4px 8px;border-bottom:1px solid #333;text-align:left}"
        "#state{color:#e66}"
        "</style></head><body>"
        "<h1 id=\"sale\"></h1><div id=\"state\">正在连接…</div>"
        "<h2>当前拍品</h2><div class=\"big\" id=\"lot\">—</div>"
        "<div class=\"row\">"
        "<div class=\"cell\"><div class=\"label\">当前价</div><div class=\"big\" id=\"asking\">—</div></div>"
        "<div class=\"cell\"><div class=\"label\">下一口价</div><div class=\"big\" id=\"next\">—</div></div>"
        "<div class=\"cell\"><div class=\"label\">最后号牌</div><div class=\"big\" id=\"paddle\">—</div></div>"
        "</div>"
        "<h2>应价记录</h2><table><thead><tr><th>号牌</th><th>价格</th><th>总价</th><th>时间</th></tr></thead>"
        "<tbody id=\"bids\"></tbody></table>"
        "<h2>后续拍品</h2><table><thead><tr><th>序号</th><th>编号</th><th>名称</th><th>起拍价</th></tr></thead>"
        "<tbody id=\"upcoming\"></tbody></table>"
        "<h2>拍卖进度</h2><div id=\"progress\">—</div>"
        "<script>\n"
        "(function(){\n"
        "  function $(id){return document.getElementById(id);}\n"
        "  function text(id,t){$(id).textContent=(t===null||t===undefined||t==='')?'—':String(t);}\n"
        "  function rows(id,list,cols){\n"
        "    var body=$(id);while(body.firstChild)body.removeChild(body.firstChild);\n"
        "    (list||[]).forEach(function(item){\n"
        "      var tr=document.createElement('tr');\n"
        "      cols.forEach(function(c){var td=document.createElement('td');td.textContent=c(item);tr.appendChild(td);});\n"
        "      body.appendChild(tr);\n"
        "    });\n"
        "  }\n"
        "  function show(b){\n"
        "    text('sale',[b.pubCode,b.pubTitle].filter(Boolean).join(' '));\n"
        "    var l=b.lot;\n"
        "    if(!l){text('lot','');text('asking','');text('next','');text('paddle','');rows('bids',[],[]);"
        "rows('upcoming',[],[]);text('progress','');return;}\n"
        "    text('lot','第'+l.sort+'宗 '+l.code+' '+l.name+'（'+l.state+'）');\n"
        "    text('asking',b.asking+' '+l.unit);text('next',b.next===null?null:b.next+' '+l.unit);text('paddle',b.lastPaddle);\n"
        "    rows('bids',b.bids,[function(x){return x.paddle;},function(x){return x.price;},"
        "function(x){return x.total;},function(x){return x.time;}]);\n"
        "    rows('upcoming',b.upcoming,[function(x){return x.sort;},function(x){return x.code;},"
        "function(x){return x.name;},function(x){return x.start+' '+x.unit;}]);\n"
        "    var p=b.progress||{done:0,total:0};\n"
        "    text('progress','已完成 '+p.done+' / '+p.total+' 宗'+(b.estimatedFinish?'，预计 '+b.estimatedFinish+' 结束':''));\n"
        "  }\n"
        "  function connect(){\n"
        "    var ws=new WebSocket((location.protocol==='https:'?'wss://':'ws://')+location.host+'/ws/desk');\n"
        "    ws.onopen=function(){$('state').textContent='';};\n"
        "    ws.onmessage=function(e){if(typeof e.data!=='string')return;try{show(JSON.parse(e.data));}catch(x){}};\n"
        "    ws.onclose=function(){$('state').textContent='连接已断开，正在重新连接…';setTimeout(connect,2000);};\n"
        "  }\n"
        "  connect();\n"
        "})();\n"
        "</script></body></html>\n");
}

} // namespace RoomPages
